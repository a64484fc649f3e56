/*
 * Looks up the arguments of one call by key and holds the first failure, which every later lookup
 * checks before anything else.
 */
#include "commands/arg_reader.h"

const Json* ArgReader::find(std::string_view key) {
  if (failure_) return nullptr;
  if (!args_) {
    fail(key, "command " + command_ + " expected a value for key " + std::string(key) +
                  " but the IPC call used a bytes payload");
    return nullptr;
  }
  // JSON that is not an object counts as having no keys: optional reads then give none, required
  // ones report a missing key.
  if (!args_->is_object()) return nullptr;
  // Checked before the member itself, because the parsed value shows no trace of the repeat.
  if (faults_) {
    if (auto fault = faults_->find(key); fault != faults_->end()) {
      fail(key, fault->second);
      return nullptr;
    }
  }
  auto found = args_->find(key);
  return found == args_->end() ? nullptr : &*found;
}

void ArgReader::fail(std::string_view key, const std::string& reason) {
  if (failure_) return;
  failure_ = "invalid args `" + std::string(key) + "` for command `" + command_ + "`: " + reason;
}

ChannelPtr ArgReader::channel(std::string_view key) {
  const Json* member = find(key);
  if (failure_) return nullptr;
  if (!member) {
    fail(key, "command " + command_ + " missing required key " + std::string(key));
    return nullptr;
  }
  auto channel = context_.host.channel_from_json(*member);
  if (!channel) {
    fail(key, channel.error());
    return nullptr;
  }
  return *channel;
}
