#pragma once
// "print_window" in the desktop shell: prints the window's page in its layout
// of the moment through WebKitPrintOperation. Opposite sides of the sheet
// get the same margin, so that pages centred by the print layout are centred
// on the sheet. With the system's print dialog it answers null once printing
// finished or the dialog was cancelled; in automation test mode (to_file) it
// prints to a PDF file without a dialog.
// A failure answers the print system's text.

#include <filesystem>
#include <optional>

#include "commands/reply.h"

class MainWindow;

void print_page(MainWindow& window, const std::optional<std::filesystem::path>& to_file, ReplyHandle reply);
