#pragma once
// Files dragged onto the window reach the page as the named event
// "webview://drag-drop" with the payload
//   {"type": "enter" | "over", "paths": [...], "position": {"x", "y"}}
//   {"type": "drop", "paths": [...], "position": {"x", "y"}}
//   {"type": "leave", "paths": []}
// The web view's own handling of the drag goes on unchanged (the view policy
// refuses the navigation to a dropped file).

#include <string>
#include <vector>

class MainWindow;

void install_file_drop(MainWindow& window);

// The local paths of a "text/uri-list" selection, in order: lines that are
// file: URIs, decoded; other lines (comments, other schemes) are skipped.
std::vector<std::string> paths_from_uri_list(const std::vector<std::string>& uris);

// Sends the drop of these paths to the page, as a real drop does.
void deliver_drop(MainWindow& window, const std::vector<std::string>& paths, int x, int y);
