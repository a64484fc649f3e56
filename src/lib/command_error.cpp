/*
 * Builds the {code, message} pairs in which failures travel, copying borrowed text into owned
 * strings so that an error can outlive its source. System failures get their text from
 * os_error_text, whether they arrive as a bare number or inside a std::error_code.
 */
#include "lib/command_error.h"

#include <cstring>

CommandError command_error(std::string_view code) {
  return {std::string(code), std::string(code)};
}

CommandError error_from_pdfium(std::string_view code, std::string_view description) {
  return {std::string(code), std::string(description)};
}

std::string os_error_text(int os_error) {
  char buffer[256];
  // GNU strerror_r returns the text, which may or may not live in buffer.
  const char* text = strerror_r(os_error, buffer, sizeof buffer);
  return std::string(text) + " (os error " + std::to_string(os_error) + ")";
}

CommandError error_from_io(std::string_view code, int os_error) {
  return {std::string(code), os_error_text(os_error)};
}

CommandError error_from_io(std::string_view code, const std::error_code& error) {
  // Values in these two categories are errno numbers here; other categories number their errors in
  // their own way, so strerror would describe an unrelated failure. The value 2 becomes "No such
  // file or directory (os error 2)" in the default locale.
  if (error.category() == std::system_category() || error.category() == std::generic_category()) {
    return error_from_io(code, error.value());
  }
  return {std::string(code), error.message()};
}

CommandError error_from_io_text(std::string_view code, std::string_view text) {
  return {std::string(code), std::string(text)};
}

CommandError error_from_framework(std::string_view code, std::string_view text) {
  return {std::string(code), std::string(text)};
}

CommandError error_from_object_layer(std::string_view code, std::string_view text) {
  return {std::string(code), std::string(text)};
}

CommandError error_with_message(std::string_view code, std::string message) {
  return {std::string(code), std::move(message)};
}

Status write_error(Status saved) {
  if (saved) return {};
  // Whatever code saved carried is replaced, not SAVE_FAILED alone.
  return fail({"WRITE_FAILED", std::move(saved.error().message)});
}

Json error_to_json(CommandError error) {
  Json json = Json::object();
  json["code"] = std::move(error.code);
  json["message"] = std::move(error.message);
  return json;
}
