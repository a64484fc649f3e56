#pragma once
// What the web view of a window may do: navigate within the application's
// origin only, open no windows (a link meant for a new window goes to the URL
// opener when its address is one the opener accepts, and so does a link
// clicked with Ctrl or Shift, never one clicked with Alt or Meta), show the page's alert
// and confirm as native message boxes, and close its window when asked.

class MainWindow;

void install_view_policy(MainWindow& window);

// Whether a link click made with this mouse button and these GDK modifier
// flags goes to the URL opener: the primary button without Alt or Meta
// (Super), for a link meant for a new window or with Ctrl or Shift held.
bool link_goes_to_opener(bool new_window, unsigned button, unsigned modifiers);
