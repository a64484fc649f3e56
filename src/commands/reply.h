#pragma once
// How a command answers its caller. Every call gets exactly one reply:
// a JSON value, raw bytes, a CommandError, or a plain text (the shell's own
// argument errors). Responder is implemented by each front end (the desktop
// shell, the headless driver, tests) and must accept a reply from any thread.

#include <atomic>
#include <memory>
#include <string>

#include "lib/bytes.h"
#include "lib/command_error.h"
#include "lib/json.h"

class Responder {
 public:
  virtual ~Responder() = default;
  virtual void resolve_json(Json value) = 0;
  virtual void resolve_bytes(SharedBytes bytes) = 0;
  // value is the CommandError's JSON form or a JSON text.
  virtual void reject(Json value) = 0;
};

// Move-only handle to one call's reply. The first reply wins; a handle that is
// dropped without replying answers "CANCELLED", so no call is left waiting.
class ReplyHandle {
 public:
  explicit ReplyHandle(std::shared_ptr<Responder> responder) : responder_(std::move(responder)) {}
  ReplyHandle(ReplyHandle&&) noexcept = default;
  ReplyHandle& operator=(ReplyHandle&&) noexcept = default;
  ReplyHandle(const ReplyHandle&) = delete;
  ReplyHandle& operator=(const ReplyHandle&) = delete;
  ~ReplyHandle() {
    if (responder_) responder_->reject(error_to_json(command_error("CANCELLED")));
  }

  void ok(Json value) { take()->resolve_json(std::move(value)); }
  void bytes(SharedBytes value) { take()->resolve_bytes(std::move(value)); }
  void error(CommandError error) { take()->reject(error_to_json(std::move(error))); }
  void text_error(std::string text) { take()->reject(Json(std::move(text))); }

  // Replies with the value or the error of a result.
  void result(Result<Json> outcome) {
    if (outcome) ok(std::move(*outcome));
    else error(std::move(outcome.error()));
  }
  void result(Result<SharedBytes> outcome) {
    if (outcome) bytes(std::move(*outcome));
    else error(std::move(outcome.error()));
  }

  bool replied() const { return responder_ == nullptr; }

 private:
  std::shared_ptr<Responder> take() { return std::move(responder_); }
  std::shared_ptr<Responder> responder_;
};
