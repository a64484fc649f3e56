/*
 * Turns the channel object in a command's arguments into an event channel that sends to the page
 * under the same number.
 */
#include "shell/shell_host.h"

namespace {

class PageChannel : public EventChannel {
 public:
  PageChannel(uint64_t number, std::shared_ptr<PageLink> page) : number_(number), page_(std::move(page)) {}
  void send(Json event) override { page_->send_channel_event(number_, std::move(event)); }

 private:
  uint64_t number_;
  // Shared, so a channel that outlives its window can still send; the link then drops the event.
  std::shared_ptr<PageLink> page_;
};

}  // namespace

std::expected<ChannelPtr, std::string> ShellHost::channel_from_json(const Json& value) {
  if (!value.is_object() || !value.contains("__channel")) {
    return std::unexpected(invalid_type(value, "a channel {\"__channel\": N}"));
  }
  auto number = json_to<uint64_t>(value["__channel"]);
  if (!number) return std::unexpected(number.error());
  return std::make_shared<PageChannel>(*number, page_);
}
