#pragma once
// Names of the fonts, images and graphics states that stamps add to page
// resources: a prefix ("QvF", "QvIm", "QvGS"), then T, then C, in decimal
// without separators, where T is the nanoseconds since 1970 modulo
// 16,777,216 (0 before 1970) and C a counter that starts at 0 with the
// process and grows by one for every name made.
//
// Such names are not unique by themselves: the counter starts again with
// every program run, and the two numbers can run together (T 12 with C 34
// and T 123 with C 4 both give "1234"). A name that is already taken where
// it will be stored is therefore never handed out; the next counter value
// is tried instead, so an earlier stamp's resource is never replaced.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include <qpdf/QPDFObjectHandle.hh>

// prefix, nanos modulo 16,777,216, counter: ("QvF", 1234567, 12) gives
// "QvF123456712".
std::string resource_name(std::string_view prefix, uint64_t nanos, uint64_t counter);

// Whether a name (without the slash) may not be used.
using NameTaken = std::function<bool(const std::string&)>;

class ResourceNamer {
 public:
  // Nanoseconds since 1970, 0 for a time before 1970.
  using Clock = std::function<uint64_t()>;

  // The system clock by default.
  ResourceNamer();
  explicit ResourceNamer(Clock clock);
  ResourceNamer(const ResourceNamer&) = delete;
  ResourceNamer& operator=(const ResourceNamer&) = delete;

  // The next name for which taken is false (each try uses up a counter
  // value). Thread-safe: the counter is incremented atomically.
  std::string unique_name(std::string_view prefix, const NameTaken& taken = {});

 private:
  Clock clock_;
  std::atomic<uint64_t> counter_{0};
};

// The namer every stamp operation of this process uses.
ResourceNamer& process_resource_namer();

// Whether the page's resources (its own or inherited) hold name (without the
// slash) in category ("/Font", "/XObject", "/ExtGState"). Anything that
// cannot be read counts as not holding it.
bool page_resource_has(QPDFObjectHandle page, const std::string& category, const std::string& name);
