#pragma once
// The one reading of a "pages" argument of the page commands. Engine thread
// only.

#include <cstdint>
#include <span>
#include <vector>

#include "lib/command_error.h"
#include "pdf/engine/engine.h"

// The page indices sorted ascending without repeats. Errors, in this order:
// "DOCUMENT_NOT_FOUND"; "NO_PAGES" for an empty list; "PAGE_OUT_OF_RANGE"
// when an index is at or above the document's page count. Changes nothing.
Result<std::vector<uint32_t>> validate_page_list(Engine& engine, DocumentId id,
                                                 std::span<const uint32_t> pages);
