#pragma once
// When an image export has its pages drawn by page helper processes as well
// as the engine. Helpers pay only with cores to spare: on a busy machine
// each one takes a share of the cores the engine and the encoders need, and
// a helper's start (loading PDFium and its fonts) costs about a tenth of a
// second. So the export draws its first pages on the engine, measures the
// cores left idle meanwhile, and then starts helpers for the rest.

#include <cstddef>
#include <cstdint>
#include <optional>

// Exports with fewer pages left than this start no helpers (measured: 24
// dense pages at 150 dpi took 0.64 s on the engine alone, 0.88 s with three
// helpers starting beside it).
inline constexpr size_t kMinHelperPages = 48;
// The pages the engine draws while the idle cores are measured.
inline constexpr uint32_t kHelperSamplePages = 4;
// One helper per this many pages at most.
inline constexpr size_t kPagesPerHelper = 16;

// Jiffies spent idle and in all, over every core, from /proc/stat.
struct CpuTimes {
  uint64_t idle = 0;
  uint64_t total = 0;
};
std::optional<CpuTimes> read_cpu_times();

// The cores idle on average between two readings.
double idle_cores(const CpuTimes& before, const CpuTimes& after, unsigned cores);

// Helpers for pages_left pages with idle cores to spare: half of them (the
// other half goes to encoding what the helpers draw), rounded down, at most
// (cores - 1) / 2 and one per kPagesPerHelper pages; none below
// kMinHelperPages pages.
unsigned export_helper_count(size_t pages_left, double idle, unsigned cores);
