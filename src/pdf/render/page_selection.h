#pragma once
// Which pages a background job processes, by one rule for every job.

#include <cstdint>
#include <optional>
#include <vector>

#include "lib/command_error.h"

// With no list (or an empty one), every page in order; otherwise the listed
// pages in the order given, each at its first occurrence. Any index not
// below page_count fails the whole selection with "PAGE_OUT_OF_RANGE"; an
// empty result (a document without pages) is "NO_PAGES". Any thread.
Result<std::vector<uint32_t>> select_pages(const std::optional<std::vector<uint32_t>>& requested,
                                           uint32_t page_count);
