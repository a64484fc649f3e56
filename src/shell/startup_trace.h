#pragma once
// Start-up marks for measuring how soon the window shows the home screen.
// With QV_STARTUP_TRACE=1 in the environment each mark is printed to stderr
// as "quorvane-pdf startup: <name> <wall-clock ms since 1970>"; otherwise
// marks cost a branch and print nothing. The page reports its own marks
// (navigation start, interface script running, home screen painted) through
// the script message handler kStartupTraceHandler, registered only while
// tracing.

#include <webkit2/webkit2.h>

#include <string_view>

inline constexpr const char* kStartupTraceHandler = "startupTrace";

class StartupTrace {
 public:
  static StartupTrace from_environment();
  explicit StartupTrace(bool enabled) : enabled_(enabled) {}

  bool enabled() const { return enabled_; }
  // A mark at the current wall-clock time.
  void mark(std::string_view name) const;
  // A mark the page timed itself.
  void mark_at(std::string_view name, double wall_ms) const;
  // While tracing: listens for the page's marks, posted as [name, wall ms].
  void listen_to_page(WebKitUserContentManager* content) const;

 private:
  bool enabled_ = false;
};
