/*
 * Collects the texts of regex matches: each match contributes its group 1 with the tags stripped,
 * so pattern needs a capturing group.
 */
#include "support/markup_texts.h"

#include <regex>

std::vector<std::string> element_texts(const std::string& text, const std::string& pattern) {
  std::vector<std::string> found;
  const std::regex element(pattern);
  const std::regex tag("<[^>]*>");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), element); it != std::sregex_iterator(); ++it) {
    found.push_back(std::regex_replace((*it)[1].str(), tag, ""));
  }
  return found;
}
