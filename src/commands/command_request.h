#pragma once
// The text of one command call as a front end receives it (the desktop
// bridge's message, a line of the headless driver), parsed once with the
// nesting bound of every parse and with the rules for repeated keys: a key
// repeated in the message's own members is refused; one repeated among the
// arguments or inside an argument's value makes that argument fail when the
// command reads it; anywhere else the last value stands and nothing reads it.

#include <expected>
#include <string>
#include <string_view>

#include "commands/arg_reader.h"
#include "lib/json.h"

struct CommandRequest {
  Json message;
  // Faults of the members of "args", for the ArgReader of the call.
  ArgumentFaults faults;
};

std::expected<CommandRequest, std::string> parse_command_request(std::string_view text);
