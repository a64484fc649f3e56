#pragma once
// Where an added image goes when no rectangle is given. Pure.

#include <cstdint>

#include "pdf/content/content_inputs.h"

// Centred on the displayed page (page_w x page_h points), one pixel 0.75
// point, at most 40 % of the page's width unless that is below the minimum
// of 24 points; the picture's proportions kept.
InRect default_image_rect(float page_w, float page_h, uint32_t pixel_w, uint32_t pixel_h);
