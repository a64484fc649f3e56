#pragma once
// What the command layer needs of the front end that hosts it: turning a
// channel argument into a channel, emitting named events, and the calling
// window for the few commands that act on it.

#include <expected>
#include <string>
#include <string_view>

#include "commands/channel.h"
#include "commands/reply.h"
#include "lib/json.h"

class CommandHost {
 public:
  virtual ~CommandHost() = default;
  // The JSON form of a channel argument, {"__channel": N}, becomes a channel;
  // anything else is a reading error with its text.
  virtual std::expected<ChannelPtr, std::string> channel_from_json(const Json& value) = 0;
  // Emits a named application event ("pdf://opened-files").
  virtual void emit(std::string_view event, Json payload) = 0;
  // Prints the calling window's page through the system's printing and
  // answers null, or a plain text when printing failed. A front end without a
  // window refuses with a text.
  virtual void print_window(ReplyHandle reply) { reply.text_error("print_window needs an application window"); }
};
