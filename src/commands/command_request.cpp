/*
 * Parses one call's text, then sorts its repeated keys by place: they refuse the message, spoil
 * one argument or are passed over.
 */
#include "commands/command_request.h"

std::expected<CommandRequest, std::string> parse_command_request(std::string_view text) {
  auto parsed = parse_json_noting_repeats(text);
  if (!parsed) return std::unexpected(std::move(parsed.error()));
  CommandRequest request{std::move(parsed->value), {}};
  for (const JsonRepeatedKey& repeated : parsed->repeated_keys) {
    const std::string reason = "duplicate field `" + repeated.key + "`";
    if (repeated.path.empty()) return std::unexpected(reason);
    if (repeated.path[0] != "args") continue;
    // {"args": {"a": 1, "a": 2}} faults "a"; {"args": {"a": {"b": 1, "b": 2}}} too.
    if (repeated.path.size() == 1) {
      // try_emplace keeps the first reason listed when several repeats fall on one argument.
      request.faults.try_emplace(repeated.key, reason);
    } else if (repeated.path[1].is_string()) {
      // A second step that is not a string names no argument, so nothing is recorded for it.
      request.faults.try_emplace(repeated.path[1].get<std::string>(), reason);
    }
  }
  return request;
}
