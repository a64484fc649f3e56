#pragma once
// The command layer's view of one window: per-call channels and named events
// go to the window's page, "print_window" to the window's printing.

#include <functional>
#include <memory>

#include "commands/host.h"
#include "shell/page_link.h"

class ShellHost : public CommandHost {
 public:
  using Printer = std::function<void(ReplyHandle)>;
  // Ends the event loop from any thread (the window state is kept first).
  using Quitter = std::function<void(int status)>;
  ShellHost(std::shared_ptr<PageLink> page, Printer printer, Quitter quitter = nullptr)
      : page_(std::move(page)), printer_(std::move(printer)), quitter_(std::move(quitter)) {}

  // {"__channel": N}, as the page-side bridge writes a channel.
  std::expected<ChannelPtr, std::string> channel_from_json(const Json& value) override;
  void emit(std::string_view event, Json payload) override { page_->emit(event, std::move(payload)); }
  void print_window(ReplyHandle reply) override { printer_(std::move(reply)); }
  void request_exit(int status) override {
    if (quitter_) quitter_(status);
    else CommandHost::request_exit(status);
  }
  // The page link and the quitter outlive the window that owns this host.
  EventEmitter lasting_emitter() override {
    return [page = page_](std::string_view event, Json payload) { page->emit(event, std::move(payload)); };
  }
  ExitRequester lasting_exit_requester() override {
    if (!quitter_) return CommandHost::lasting_exit_requester();
    return quitter_;
  }

 private:
  std::shared_ptr<PageLink> page_;
  Printer printer_;
  Quitter quitter_;
};
