/*
 * Reads the arguments of the two search commands and hands the work to the engine handle. Starting
 * replies with the id from start_search while the channel carries the events; cancelling passes
 * that id to the registry.
 */
#include "pdf/search/search_commands.h"

#include "pdf/search/search_run.h"

namespace {

void cmd_pdf_search_start(CommandContext&, ArgReader& args, ReplyHandle reply) {
  auto engine = args.state<EngineHandle>("state");
  auto doc = args.required<DocumentId>("doc");
  auto query = args.required<std::string>("query");
  SearchOptions options;
  if (args.ok()) {
    auto read = read_search_options(args.raw("options"));
    if (read) options = *read;
    else args.fail("options", read.error());
  }
  auto from_page = args.optional<uint32_t>("fromPage");
  auto channel = args.channel("onEvent");
  // One check covers all the reads above, so a bad argument is rejected before start_search takes
  // an id or registers a flag.
  if (!args.ok()) return args.reject(std::move(reply));
  reply.ok(start_search(*engine, doc, query, options, from_page, std::move(channel)));
}

void cmd_pdf_search_cancel(CommandContext&, ArgReader& args, ReplyHandle reply) {
  auto engine = args.state<EngineHandle>("state");
  auto search = args.required<SearchId>("search");
  if (!args.ok()) return args.reject(std::move(reply));
  engine->searches.cancel(search);
  reply.ok(nullptr);
}

constexpr CommandRow kRows[] = {
    {"pdf_search_start", CommandKind::sync, cmd_pdf_search_start},
    {"pdf_search_cancel", CommandKind::sync, cmd_pdf_search_cancel},
};

}  // namespace

std::span<const CommandRow> search_commands() { return kRows; }
