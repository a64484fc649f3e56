/*
 * Starts detached, named threads and reports a refused start as false instead of an exception.
 */
#include "pdf/jobs/worker_thread.h"

#include <pthread.h>

#include <system_error>
#include <thread>

// The cut matters: pthread_setname_np rejects a longer name outright rather than shortening it.
std::string platform_thread_name(std::string_view name) {
  return std::string(name.substr(0, kThreadNameLimit));
}

bool start_named_thread(std::string_view name, std::move_only_function<void()> body) {
  try {
    std::thread([name = platform_thread_name(name), body = std::move(body)]() mutable {
      pthread_setname_np(pthread_self(), name.c_str());
      body();
    }).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}
