#pragma once
// What the command layer needs of the front end that hosts it: turning a
// channel argument into a channel, emitting named events, and the calling
// window for the few commands that act on it.

#include <unistd.h>

#include <cstdio>
#include <expected>
#include <functional>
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
  // Ends the application with the status (after an installed update). A
  // front end with an event loop ends the loop; this form flushes the
  // standard streams and leaves at once, without running static destructors
  // under threads that are never joined (the engine, job workers).
  virtual void request_exit(int status) {
    std::fflush(nullptr);
    _exit(status);
  }

  // Event emission and the exit request for work that may outlive this host
  // (a window's host goes with its window). These forms call the host
  // itself; a front end whose hosts can go away returns forms that stay safe.
  using EventEmitter = std::function<void(std::string_view event, Json payload)>;
  using ExitRequester = std::function<void(int status)>;
  virtual EventEmitter lasting_emitter() {
    return [this](std::string_view event, Json payload) { emit(event, std::move(payload)); };
  }
  virtual ExitRequester lasting_exit_requester() {
    return [this](int status) { request_exit(status); };
  }
};
