/*
 * Checks the text of output paths and adjusts their extensions, without touching the file system.
 */
#include "files/output_path.h"

#include "lib/unicode_text.h"

Status require_output_path(std::string_view path) {
  if (path.empty()) return fail(error_with_message("EMPTY_PATH", "no output path was given"));
  // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is the name;
  // "out/" leaves an empty name.
  const std::string_view name = path.substr(path.rfind('/') + 1);
  if (name.empty() || name == "." || name == "..") {
    return fail(error_with_message("EMPTY_PATH", "the output path names a folder, not a file"));
  }
  // The name may hold invalid UTF-8, so it is made valid text before trimming.
  if (trim_white_space(lossy_utf8(name)).empty()) {
    return fail(error_with_message("EMPTY_PATH", "the output path's file name is blank"));
  }
  return {};
}

Status require_output_folder(std::string_view path) {
  if (path.empty()) return fail(error_with_message("EMPTY_PATH", "no output folder was given"));
  return {};
}

std::string lower_extension(const std::filesystem::path& path) {
  std::string extension = path.extension().string();
  if (extension.size() < 2) return {};  // none, or a bare dot
  extension.erase(0, 1);
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return extension;
}

std::filesystem::path ensure_extension(const std::filesystem::path& path, std::string_view wanted) {
  const std::string extension = lower_extension(path);
  // Only the path's side is lowered, so wanted must be lower case and without a dot. The jpeg
  // exception runs one way: "a.JPEG" passes for "jpg", but "a.jpg" for "jpeg" becomes
  // "a.jpg.jpeg".
  if (extension == wanted || (wanted == "jpg" && extension == "jpeg")) return path;
  std::filesystem::path extended = path;
  extended += ".";
  extended += std::string(wanted);
  return extended;
}

std::string path_text(const std::filesystem::path& path) {
  return lossy_utf8(path.native());
}
