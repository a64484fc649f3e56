#pragma once
// What the web view of a window may do: navigate within the application's
// origin only, open no windows (a link meant for a new window goes to the URL
// opener when its address is one the opener accepts), show the page's alert
// and confirm as native message boxes, and close its window when asked.

class MainWindow;

void install_view_policy(MainWindow& window);
