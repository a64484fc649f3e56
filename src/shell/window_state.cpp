/*
 * Reads and writes one window's entry in a JSON file shared by several windows. Both directions go
 * through read_json_file, so content that reading refuses is also what a write starts afresh from.
 * A write is a read, a change of one entry and a rewrite of the whole file, which is how the other
 * entries survive.
 */
#include "shell/window_state.h"

#include <fstream>
#include <iterator>

#include "files/pdf_file.h"
#include "lib/json.h"

namespace {

std::optional<Json> read_json_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  auto parsed = parse_json_strict(text);
  // Both callers look up a label in the root, so an array such as [1, 2] counts as damaged.
  if (!parsed || !parsed->is_object()) return std::nullopt;
  return std::move(*parsed);
}

// An absent key and a value that does not convert look the same to the caller.
std::optional<int> int_member(const Json& object, const char* key) {
  auto found = object.find(key);
  if (found == object.end()) return std::nullopt;
  auto value = json_to<int32_t>(*found);
  if (!value) return std::nullopt;
  return *value;
}

// A flag of the wrong type takes the fallback instead of spoiling the whole entry.
bool bool_member(const Json& object, const char* key, bool fallback) {
  auto found = object.find(key);
  return found != object.end() && found->is_boolean() ? found->get<bool>() : fallback;
}

}  // namespace

std::optional<WindowState> read_window_state(const std::filesystem::path& file, std::string_view label) {
  auto root = read_json_file(file);
  if (!root) return std::nullopt;
  auto entry = root->find(std::string(label));
  if (entry == root->end() || !entry->is_object()) return std::nullopt;

  WindowState state;
  const auto width = int_member(*entry, "width");
  const auto height = int_member(*entry, "height");
  // Only the size is required; everything after this has a default.
  if (!width || !height || *width <= 0 || *height <= 0) return std::nullopt;
  state.width = *width;
  state.height = *height;
  state.x = int_member(*entry, "x");
  state.y = int_member(*entry, "y");
  if (!state.x || !state.y) state.x = state.y = std::nullopt;
  state.maximized = bool_member(*entry, "maximized", false);
  state.visible = bool_member(*entry, "visible", true);
  state.fullscreen = bool_member(*entry, "fullscreen", false);
  return state;
}

Status write_window_state(const std::filesystem::path& file, std::string_view label,
                          const WindowState& state) {
  Json root = read_json_file(file).value_or(Json::object());
  Json entry = {{"width", state.width}, {"height", state.height}};
  // The entry is built anew, so without a full position the old one disappears from the file
  // rather than lingering.
  if (state.x && state.y) {
    entry["x"] = *state.x;
    entry["y"] = *state.y;
  }
  entry["maximized"] = state.maximized;
  entry["visible"] = state.visible;
  entry["fullscreen"] = state.fullscreen;
  root[std::string(label)] = std::move(entry);

  const std::string text = root.dump(2);
  std::error_code ignored;
  // A failure here is not reported on its own, as the write that follows returns the status.
  std::filesystem::create_directories(file.parent_path(), ignored);
  return write_file_atomic(file, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}
