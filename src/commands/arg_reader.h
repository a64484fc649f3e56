#pragma once
// Reads a command's shared state and arguments by key with the shell's rules.
// The first failure is kept and every later read is skipped, so a body reads
// all its arguments, then checks ok() once:
//
//   auto doc = args.required<uint32_t>("doc");
//   auto password = args.optional<std::string>("password");
//   if (!args.ok()) return args.reject(std::move(reply));

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "commands/channel.h"
#include "commands/context.h"
#include "commands/reply.h"
#include "lib/json.h"

// Argument keys whose value cannot be read as it was sent (a key repeated
// inside it), with the reason; reading such an argument fails with it.
using ArgumentFaults = std::map<std::string, std::string, std::less<>>;

class ArgReader {
 public:
  // args is null when the call carried a raw-bytes payload.
  ArgReader(std::string_view command, const Json* args, CommandContext& context,
            const ArgumentFaults* faults = nullptr)
      : command_(command), args_(args), context_(context), faults_(faults) {}

  bool ok() const { return !failure_; }
  const std::string& failure() const { return *failure_; }
  void reject(ReplyHandle reply) const { reply.text_error(*failure_); }

  // The registered state of type T, named by key in the error text.
  template <class T>
  std::shared_ptr<T> state(std::string_view key) {
    if (failure_) return nullptr;
    auto found = context_.states.get<T>();
    if (!found) {
      failure_ = "state not managed for field `" + std::string(key) + "` on command `" + command_ +
                 "`. You must call `.manage()` before using this command";
    }
    return found;
  }

  // A required argument: absent is an error; JSON null is read as a value of
  // the type, which refuses it with the reader's type mismatch.
  template <class T>
  T required(std::string_view key) {
    const Json* member = find(key);
    if (failure_) return T{};
    if (!member) {
      fail(key, "command " + command_ + " missing required key " + std::string(key));
      return T{};
    }
    auto converted = json_to<T>(*member);
    if (!converted) {
      fail(key, converted.error());
      return T{};
    }
    return std::move(*converted);
  }

  // An optional argument: absent or null gives none.
  template <class T>
  std::optional<T> optional(std::string_view key) {
    const Json* member = find(key);
    if (!member || member->is_null()) return std::nullopt;
    auto converted = json_to<T>(*member);
    if (!converted) {
      fail(key, converted.error());
      return std::nullopt;
    }
    return std::move(*converted);
  }

  // A per-call channel ("onEvent").
  ChannelPtr channel(std::string_view key);

  // The raw member, for bodies that read structured arguments themselves;
  // null when absent. Reports a bytes payload like any keyed read.
  const Json* raw(std::string_view key) { return find(key); }

  // Records a reading failure of a structured argument found by raw().
  void fail(std::string_view key, const std::string& reason);

 private:
  const Json* find(std::string_view key);

  std::string command_;
  const Json* args_;
  CommandContext& context_;
  const ArgumentFaults* faults_;
  std::optional<std::string> failure_;
};
