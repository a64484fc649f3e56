#pragma once
// A quick reader of the content most pages hold: numbers, names without
// "#" escapes, strings, arrays of those, true, false, null and operators.
// It gives the same operations as the object layer's content parser, and
// nothing at all when it meets anything else (inline images, dictionaries,
// comments, odd tokens), so that the caller hands the content to that
// parser instead. Much of an edit's time went into that parser on dense
// pages.

#include <optional>
#include <string_view>
#include <vector>

#include "pdf/rewrite/content_operations.h"

std::optional<std::vector<ContentOperation>> parse_plain_content(std::string_view source);
