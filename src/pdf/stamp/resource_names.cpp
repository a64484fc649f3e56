/*
 * Builds resource names from a clock reading and a counter, and retries until the caller's test
 * accepts one. page_resource_has can serve as such a test for a page, and process_resource_namer
 * shares one counter across the process.
 */
#include "pdf/stamp/resource_names.h"

#include <chrono>

#include "pdf/rewrite/page_geometry.h"

namespace {

uint64_t system_nanos() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
  return nanos < 0 ? 0 : static_cast<uint64_t>(nanos);
}

}  // namespace

std::string resource_name(std::string_view prefix, uint64_t nanos, uint64_t counter) {
  return std::string(prefix) + std::to_string(nanos % 16'777'216) + std::to_string(counter);
}

ResourceNamer::ResourceNamer() : clock_(system_nanos) {}

ResourceNamer::ResourceNamer(Clock clock) : clock_(std::move(clock)) {}

std::string ResourceNamer::unique_name(std::string_view prefix, const NameTaken& taken) {
  // Ends only when taken returns false. Each round reads the clock again and uses a fresh counter
  // value; an empty taken accepts the first name.
  for (;;) {
    const uint64_t nanos = clock_();
    // Relaxed order is enough: callers need distinct values, and no other data is published
    // through the counter.
    const uint64_t counter = counter_.fetch_add(1, std::memory_order_relaxed);
    std::string name = resource_name(prefix, nanos, counter);
    if (!taken || !taken(name)) return name;
  }
}

ResourceNamer& process_resource_namer() {
  static ResourceNamer namer;
  return namer;
}

bool page_resource_has(QPDFObjectHandle page, const std::string& category, const std::string& name) {
  try {
    auto resources = inherited_page_attribute(page, "/Resources");
    if (!resources || !resources->isDictionary()) return false;
    QPDFObjectHandle entries = resources->getKey(category);
    return entries.isDictionary() && entries.hasKey("/" + name);
  } catch (const std::exception&) {
    return false;
  }
}
