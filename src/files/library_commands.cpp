/*
 * Serves the commands on recent files and bookmarks by passing them to one shared LibraryState.
 * Each handler takes that state and its arguments from the ArgReader, tests args.ok() once after
 * the last of them, then either rejects or replies. The handlers hold no data of their own;
 * locking and saving happen inside LibraryState. A constant table ties the command names to the
 * handlers, and library_commands() exposes it.
 */
#include "files/library_commands.h"

#include "files/library.h"
#include "files/pdf_file.h"

namespace {

void cmd_library_recent(CommandContext&, ArgReader& args, ReplyHandle reply) {
  auto library = args.state<LibraryState>("library");
  if (!args.ok()) return args.reject(std::move(reply));
  // The files are looked at after the library's lock has been released.
  Json items = Json::array();
  // recent() returns a copy, so moving the strings out of its entries leaves the library itself
  // untouched.
  for (RecentFile& entry : library->recent()) {
    // Must run before the push below, which moves entry.path away.
    const bool exists = names_regular_file(entry.path);
    items.push_back({{"path", std::move(entry.path)},
                     {"name", std::move(entry.name)},
                     {"openedAt", entry.opened_at},
                     {"pageCount", entry.page_count},
                     {"lastPage", entry.last_page},
                     {"exists", exists}});
  }
  reply.ok(std::move(items));
}

void cmd_library_touch(CommandContext&, ArgReader& args, ReplyHandle reply) {
  auto library = args.state<LibraryState>("library");
  auto path = args.required<std::string>("path");
  auto name = args.required<std::string>("name");
  auto page_count = args.required<uint32_t>("pageCount");
  if (!args.ok()) return args.reject(std::move(reply));
  reply.ok(library->touch(path, name, page_count));
}

void cmd_library_last_page(CommandContext&, ArgReader& args, ReplyHandle reply) {
  auto library = args.state<LibraryState>("library");
  auto path = args.required<std::string>("path");
  auto page = args.required<uint32_t>("page");
  if (!args.ok()) return args.reject(std::move(reply));
  // The reply is null whether or not path has an entry, so the caller cannot tell an unknown path
  // from an updated one.
  library->set_last_page(path, page);
  reply.ok(nullptr);
}

void cmd_library_forget(CommandContext&, ArgReader& args, ReplyHandle reply) {
  auto library = args.state<LibraryState>("library");
  auto path = args.required<std::string>("path");
  if (!args.ok()) return args.reject(std::move(reply));
  library->forget(path);
  reply.ok(nullptr);
}

void cmd_library_clear_recent(CommandContext&, ArgReader& args, ReplyHandle reply) {
  auto library = args.state<LibraryState>("library");
  if (!args.ok()) return args.reject(std::move(reply));
  library->clear_recent();
  reply.ok(nullptr);
}

void cmd_bookmarks_get(CommandContext&, ArgReader& args, ReplyHandle reply) {
  auto library = args.state<LibraryState>("library");
  auto path = args.required<std::string>("path");
  if (!args.ok()) return args.reject(std::move(reply));
  reply.ok(library->bookmarks(path));
}

void cmd_bookmarks_toggle(CommandContext&, ArgReader& args, ReplyHandle reply) {
  auto library = args.state<LibraryState>("library");
  auto path = args.required<std::string>("path");
  auto page = args.required<uint32_t>("page");
  if (!args.ok()) return args.reject(std::move(reply));
  // The reply is the whole list after the change: with pages 2 and 5 stored, toggling 5 answers
  // [2], and toggling 3 instead answers [2, 3, 5].
  reply.ok(library->toggle_bookmark(path, page));
}

constexpr CommandRow kRows[] = {
    {"library_recent", CommandKind::sync, cmd_library_recent},
    {"library_touch", CommandKind::sync, cmd_library_touch},
    {"library_last_page", CommandKind::sync, cmd_library_last_page},
    {"library_forget", CommandKind::sync, cmd_library_forget},
    {"library_clear_recent", CommandKind::sync, cmd_library_clear_recent},
    {"bookmarks_get", CommandKind::sync, cmd_bookmarks_get},
    {"bookmarks_toggle", CommandKind::sync, cmd_bookmarks_toggle},
};

}  // namespace

// The span views the static table, so it stays valid for the whole run.
std::span<const CommandRow> library_commands() { return kRows; }
