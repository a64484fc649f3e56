#pragma once
// The measures the writers share: the body text size of an export and the
// heading level of a block. Pure functions; any thread. (Which characters
// join without a blank is is_cjk, shared with text recognition.)

#include <optional>
#include <vector>

#include "pdf/convert/layout/page_layout.h"

// The size carrying the most non-white-space characters over every text
// block of every page (the later size wins a tie); 11 when there is no
// text or that size is not above 0.
float body_font_size(const std::vector<PageLayout>& pages);

// Level 1, 2 or 3 for a block of 1 to 200 characters and at most 3 lines
// whose size is at least 1.75, 1.35 or 1.15 times the body size (taken as at
// least 1); none otherwise.
std::optional<int> heading_level(const TextBlock& block, float body_size);
