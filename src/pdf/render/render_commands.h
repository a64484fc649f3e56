#pragma once
// "pdf_render": one page or tile as raw RGBA bytes or a PNG file, rendered
// on the engine at visible or prefetch priority, withdrawable by ticket.
// "pdf_render_cancel": withdraws queued renders by ticket; answers how many.

#include <expected>
#include <span>
#include <string>

#include "commands/dispatcher.h"
#include "pdf/render/render_cache.h"

std::span<const CommandRow> render_commands();

// A "tile" argument: {"x", "y", "w", "h"} (each required once, other keys
// ignored) or [x, y, w, h]; every value an integer that fits 32 bits signed.
std::expected<Tile, std::string> tile_from_json(const Json& value);
