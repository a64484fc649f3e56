#pragma once
#include "commands/dispatcher.h"

// The recent-files library and bookmarks: "library_recent", "library_touch",
// "library_last_page", "library_forget", "library_clear_recent",
// "bookmarks_get", "bookmarks_toggle". All synchronous; none returns a
// CommandError (only the shell's argument errors).
void cmd_library_recent(CommandContext& context, ArgReader& args, ReplyHandle reply);
void cmd_library_touch(CommandContext& context, ArgReader& args, ReplyHandle reply);
void cmd_library_last_page(CommandContext& context, ArgReader& args, ReplyHandle reply);
void cmd_library_forget(CommandContext& context, ArgReader& args, ReplyHandle reply);
void cmd_library_clear_recent(CommandContext& context, ArgReader& args, ReplyHandle reply);
void cmd_bookmarks_get(CommandContext& context, ArgReader& args, ReplyHandle reply);
void cmd_bookmarks_toggle(CommandContext& context, ArgReader& args, ReplyHandle reply);
