/*
 * Turns two readings of the cumulative CPU counters into a number of idle cores, and that number
 * with the pages left into a helper count; counters that did not advance give no idle cores and so
 * no helpers.
 */
#include "pdf/convert/export_helpers.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

std::optional<CpuTimes> read_cpu_times() {
  std::ifstream file("/proc/stat");
  std::string line;
  // The blank after "cpu" picks the line summed over every core, not one such as "cpu0".
  if (!file || !std::getline(file, line) || !line.starts_with("cpu ")) return std::nullopt;
  std::istringstream fields(line.substr(4));
  CpuTimes times;
  uint64_t value = 0;
  for (int index = 0; fields >> value; ++index) {
    // user nice system idle iowait irq softirq steal (guest times are
    // counted in user and nice already).
    if (index >= 8) break;
    times.total += value;
    if (index == 3 || index == 4) times.idle += value;
  }
  if (times.total == 0) return std::nullopt;
  return times;
}

double idle_cores(const CpuTimes& before, const CpuTimes& after, unsigned cores) {
  if (after.total <= before.total || after.idle < before.idle) return 0;
  const double share = static_cast<double>(after.idle - before.idle) / static_cast<double>(after.total - before.total);
  return std::clamp(share, 0.0, 1.0) * cores;
}

unsigned export_helper_count(size_t pages_left, double idle, unsigned cores) {
  if (pages_left < kMinHelperPages || !(idle > 0) || cores < 3) return 0;
  const auto by_idle = static_cast<unsigned>(std::floor(idle / 2));
  const auto by_pages = static_cast<unsigned>(pages_left / kPagesPerHelper);
  // With 60 pages left and 9 of 12 cores idle the limits are 4, 5 and 3, so 3 helpers.
  return std::min({by_idle, (cores - 1) / 2, by_pages});
}
