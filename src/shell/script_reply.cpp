#include "shell/script_reply.h"

#include <gio/gunixfdlist.h>
#include <unistd.h>

#include "shell/byte_transfer.h"

namespace {

// The WebKit objects of one pending reply; touched on the main thread only.
struct PendingReply {
  WebKitScriptMessageReply* reply;
  JSCContext* context;

  PendingReply(WebKitScriptMessageReply* r, JSCContext* c)
      : reply(webkit_script_message_reply_ref(r)), context(JSC_CONTEXT(g_object_ref(c))) {}
  ~PendingReply() {
    webkit_script_message_reply_unref(reply);
    g_object_unref(context);
  }
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  void answer(const Json& envelope) {
    const std::string text = envelope.dump(-1, ' ', false, Json::error_handler_t::replace);
    JSCValue* value = jsc_value_new_from_json(context, text.c_str());
    if (!value) {
      webkit_script_message_reply_return_error_message(reply, "the reply could not be encoded");
      return;
    }
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
  }
};

class ScriptResponder : public Responder {
 public:
  ScriptResponder(std::shared_ptr<PageLink> page, std::unique_ptr<PendingReply> pending)
      : page_(std::move(page)), pending_(std::move(pending)) {}

  ~ScriptResponder() override {
    // ReplyHandle answers every call; this only guards against a responder
    // dropped outside of one, and releases the WebKit objects on their thread.
    if (pending_) finish({{"ok", false}, {"error", error_to_json(command_error("CANCELLED"))}});
  }

  void resolve_json(Json value) override { finish({{"ok", true}, {"value", std::move(value)}}); }
  void reject(Json value) override { finish({{"ok", false}, {"error", std::move(value)}}); }

  void resolve_bytes(SharedBytes bytes) override {
    // The copy into shared memory happens on the replying thread, so the
    // window's thread only passes a descriptor on.
    auto lease = page_->buffers().fill(bytes->span());
    if (!lease) {
      finish({{"ok", false}, {"error", error_to_json(lease.error())}});
      return;
    }
    const uint64_t length = bytes->size();
    const uint64_t token = page_->next_bytes_token();
    bytes.reset();
    page_->main()->post([page = page_, pending = std::move(pending_), lease = *lease, token, length]() {
      WebKitWebView* view = page->view();
      if (!view) {
        close(lease.read_fd);
        page->buffers().release(lease.slot);
        return;
      }
      // The bytes go first, on the connection the reply takes after them.
      GUnixFDList* fds = g_unix_fd_list_new_from_array(&lease.read_fd, 1);  // takes the descriptor
      WebKitUserMessage* message = webkit_user_message_new_with_fd_list(
          kBytesMessageName, g_variant_new("(ttt)", token, length, lease.slot), fds);
      webkit_web_view_send_message_to_page(view, message, nullptr, nullptr, nullptr);
      g_object_unref(fds);
      pending->answer({{"ok", true}, {"bytes", {{"token", token}, {"length", length}}}});
    });
  }

 private:
  void finish(Json envelope) {
    page_->main()->post([pending = std::move(pending_), envelope = std::move(envelope)]() {
      pending->answer(envelope);
    });
  }

  std::shared_ptr<PageLink> page_;
  std::unique_ptr<PendingReply> pending_;
};

}  // namespace

std::shared_ptr<Responder> make_script_responder(std::shared_ptr<PageLink> page,
                                                 WebKitScriptMessageReply* reply, JSCContext* context) {
  return std::make_shared<ScriptResponder>(std::move(page), std::make_unique<PendingReply>(reply, context));
}
