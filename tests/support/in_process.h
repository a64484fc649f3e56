#pragma once
// Calls commands in this process through dispatch_command, for tests that
// need a differently configured engine than the driver's.

#include <future>
#include <string>

#include "commands/dispatcher.h"
#include "startup/app_services.h"

class InProcessHost : public CommandHost {
 public:
  std::expected<ChannelPtr, std::string> channel_from_json(const Json&) override {
    return std::unexpected(std::string("no channels in this test host"));
  }
  void emit(std::string_view, Json) override {}
};

// The reply of one call: {"ok": value} | {"err": value} | {"bytes": size}.
Json call_in_process(CommandContext& context, const std::string& name, const Json& args);
