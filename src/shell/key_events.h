#pragma once
// Keys on their way to the page. GTK reports Tab pressed with Shift as the
// key ISO_Left_Tab, which WebKitGTK 2.50 hands to the page as the key
// "Unidentified": Shift+Tab and Control+Shift+Tab (the previous tab) would
// never match "Tab" in the page's shortcuts and focus traps. The web view
// receives such presses as Tab with Shift held, as other platforms report
// them. Remove once WebKitGTK names ISO_Left_Tab "Tab" itself.

#include <webkit2/webkit2.h>

void install_key_normalisation(WebKitWebView* view);
