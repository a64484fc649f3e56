#pragma once
// Files dragged from the desktop onto the window reach the page as named
// events instead of as web content:
//   "window://drag-enter"  {position: {x, y}}
//   "window://drag-drop"   {paths: [local paths, in drop order], position: {x, y}}
//   "window://drag-leave"  null (the drag left without dropping)
// Positions are in the page's CSS pixels. Drags that start inside the page
// are left to the web view.

class MainWindow;

void install_file_drop(MainWindow& window);
