/*
 * Gathers items from any thread under the mutex and hands them to the page in one script call per
 * flush. The item that finds the list empty posts the flush; later ones just join the batch. Only
 * the list is locked, because the view pointer stays on the main thread.
 */
#include "shell/page_link.h"

const char* const kPageReceiverScript =
    "(() => {\n"
    "  const queued = [];\n"
    "  Object.defineProperty(window, '__quorvaneQueued', {value: queued});\n"
    "  window.__quorvaneReceive = (batch) => { queued.push(...batch); };\n"
    "})();\n";

std::shared_ptr<PageLink> PageLink::create(std::shared_ptr<MainThreadQueue> main) {
  return std::shared_ptr<PageLink>(new PageLink(std::move(main)));
}

void PageLink::deliver(Json item) {
  bool first = false;
  {
    std::lock_guard lock(mutex_);
    // With a, b and c delivered before the main loop runs, only a posts a flush, which then sends
    // [a, b, c].
    first = pending_.empty();
    pending_.push_back(std::move(item));
  }
  if (first) main_->post([self = shared_from_this()] { self->flush(); });
}

void PageLink::send_channel_event(uint64_t channel, Json event) {
  deliver({{"channel", channel}, {"message", std::move(event)}});
}

void PageLink::emit(std::string_view event, Json payload) {
  deliver({{"event", std::string(event)}, {"payload", std::move(payload)}});
}

void PageLink::with_view(std::move_only_function<void(WebKitWebView*)> work) {
  main_->post([self = shared_from_this(), work = std::move(work)]() mutable {
    if (self->view_) work(self->view_);
  });
}

void PageLink::detach() {
  view_ = nullptr;
  std::lock_guard lock(mutex_);
  pending_.clear();
}

void PageLink::flush() {
  std::vector<Json> batch;
  {
    std::lock_guard lock(mutex_);
    // Swapping leaves the list empty, so the next item posts a new flush, and senders don't wait
    // while the batch is encoded.
    batch.swap(pending_);
  }
  if (!view_ || batch.empty()) return;
  Json array = Json::array();
  for (auto& item : batch) array.push_back(std::move(item));
  // ASCII-only JSON is a valid script expression whatever the payload holds.
  const std::string script = "window.__quorvaneReceive && window.__quorvaneReceive(" +
                             array.dump(-1, ' ', true, Json::error_handler_t::replace) + ");";
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                      nullptr, nullptr, nullptr, nullptr);
}
