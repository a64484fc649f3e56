/*
 * Reads an argument as a JSON array and converts it item by item; the first item that fails
 * discards the whole list, so callers must consult args to tell a failure from an empty array.
 */
#pragma once
// A required argument holding a JSON array of texts (file paths).

#include <string>
#include <string_view>
#include <vector>

#include "commands/arg_reader.h"

inline std::vector<std::string> required_text_list(ArgReader& args, std::string_view key) {
  auto list = args.required<Json>(key);
  if (!args.ok()) return {};
  if (!list.is_array()) {
    args.fail(key, invalid_type(list, "a sequence"));
    return {};
  }
  std::vector<std::string> texts;
  for (const Json& item : list) {
    auto text = json_to<std::string>(item);
    if (!text) {
      args.fail(key, text.error());
      return {};
    }
    texts.push_back(std::move(*text));
  }
  return texts;
}
