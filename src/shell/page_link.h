#pragma once
// The shell's way into one web view's page from any thread: channel events
// and named events delivered in order by evaluating script in the page, and
// main-thread work that needs the view. Once the view is gone, deliveries and
// work are dropped.
//
// Page side (installed at document start, taken over by the bridge module):
//   window.__quorvaneReceive([{"channel": N, "message": event}
//                             | {"event": name, "payload": value}, ...])

#include <webkit2/webkit2.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "lib/json.h"
#include "shell/byte_transfer.h"
#include "shell/main_thread.h"

class PageLink : public std::enable_shared_from_this<PageLink> {
 public:
  static std::shared_ptr<PageLink> create(std::shared_ptr<MainThreadQueue> main);

  // Any thread. Items are delivered in the order of these calls, batched into
  // as few script evaluations as the main loop allows.
  void deliver(Json item);
  void send_channel_event(uint64_t channel, Json event);
  void emit(std::string_view event, Json payload);

  // Any thread: runs work on the main thread with the view, or not at all
  // when the view is gone by then.
  void with_view(std::move_only_function<void(WebKitWebView*)> work);

  // Main thread: the view, or null once it is gone.
  WebKitWebView* view() const { return view_; }

  // Main thread: the view that receives deliveries from now on.
  void attach(WebKitWebView* view) { view_ = view; }
  // Main thread: the view is being destroyed.
  void detach();

  const std::shared_ptr<MainThreadQueue>& main() const { return main_; }
  // The shared memory that raw replies to this page travel through, and the
  // tokens by which the page claims them. Any thread.
  ReplyBufferPool& buffers() { return buffers_; }
  uint64_t next_bytes_token() { return ++bytes_tokens_; }

 private:
  explicit PageLink(std::shared_ptr<MainThreadQueue> main) : main_(std::move(main)) {}
  void flush();

  std::shared_ptr<MainThreadQueue> main_;
  WebKitWebView* view_ = nullptr;  // main thread only
  std::mutex mutex_;
  std::vector<Json> pending_;
  ReplyBufferPool buffers_;
  std::atomic<uint64_t> bytes_tokens_{0};
};

// The script installed at document start in the page world that queues
// deliveries until the bridge module takes them over.
extern const char* const kPageReceiverScript;
