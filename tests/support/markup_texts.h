#pragma once
// The texts an exported HTML or DOCX file holds, read with a pattern.

#include <string>
#include <vector>

// The texts of the elements matched by pattern (its group 1), with the tags
// inside them removed, in order.
std::vector<std::string> element_texts(const std::string& text, const std::string& pattern);
