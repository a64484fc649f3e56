#pragma once
// A per-call channel over which a command sends events to its caller after
// the call itself has been answered (job progress, search hits). Front ends
// implement it; send may be called from any thread, and events of one
// channel arrive in the order they were sent.

#include <memory>

#include "lib/json.h"

class EventChannel {
 public:
  virtual ~EventChannel() = default;
  virtual void send(Json event) = 0;
};

using ChannelPtr = std::shared_ptr<EventChannel>;
