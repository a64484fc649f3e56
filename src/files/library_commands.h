#pragma once
// The recent-files library and bookmarks: "library_recent", "library_touch",
// "library_last_page", "library_forget", "library_clear_recent",
// "bookmarks_get", "bookmarks_toggle". All synchronous; none returns a
// CommandError (only the shell's argument errors).
#include <span>

#include "commands/dispatcher.h"

std::span<const CommandRow> library_commands();
