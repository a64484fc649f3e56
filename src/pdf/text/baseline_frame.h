#pragma once
// The direction a character's baseline runs in view space, and its box seen
// with the view turned so that the baseline runs rightwards (the upright
// frame). On a page turned by /Rotate, or with text set sideways, lines run
// down, up or leftwards in view space; the rules that join characters into
// words and lines apply in the upright frame, while every box handed out
// stays in view space.

#include <cstdint>

#include "lib/rect.h"

// Quarter turns clockwise from rightwards, as seen on the page as displayed:
// 0 rightwards (upright text), 1 downwards, 2 leftwards (upside down),
// 3 upwards. Values above 3 are taken modulo 4.
using BaselineTurn = uint8_t;

// The nearest quarter turn to the view-space direction (dx, dy) (y grows
// downwards); 0 when the direction is zero or not finite.
BaselineTurn baseline_turn(float dx, float dy);

// The view-space box in the frame turned back by turn quarter turns: x runs
// along the baseline, y from the tops of the glyphs towards their feet.
// Sizes are kept (w and h swap for a quarter turn).
Rect upright_box(const Rect& box, BaselineTurn turn);

// The inverse of upright_box: the view-space box of an upright-frame box.
Rect view_box(const Rect& upright, BaselineTurn turn);
