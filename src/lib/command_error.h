#pragma once
// The one error type of the command layer. Every fallible operation returns
// Result<T>: its value or a CommandError {code, message}. The code is what the
// interface acts on; the message is a detail for people (usually the code
// itself, or the text of the failure that a library or the system reported).

#include <expected>
#include <string>
#include <string_view>
#include <system_error>

#include "lib/json.h"

struct CommandError {
  std::string code;
  std::string message;

  bool operator==(const CommandError&) const = default;
};

template <class T>
using Result = std::expected<T, CommandError>;

using Status = Result<void>;

inline std::unexpected<CommandError> fail(CommandError error) {
  return std::unexpected(std::move(error));
}

// A failure the program detected itself; the message is the code.
CommandError command_error(std::string_view code);
// A failure reported by PDFium, with its description as message.
CommandError error_from_pdfium(std::string_view code, std::string_view description);
// A failure of the operating system: "<strerror> (os error N)".
CommandError error_from_io(std::string_view code, int os_error);
CommandError error_from_io(std::string_view code, const std::error_code& error);
// Any other input/output failure with a text of its own.
CommandError error_from_io_text(std::string_view code, std::string_view text);
// A failure of the desktop shell.
CommandError error_from_framework(std::string_view code, std::string_view text);
// A failure of the object-level PDF reader and writer (qpdf).
CommandError error_from_object_layer(std::string_view code, std::string_view text);
// An explicit message of the caller's making.
CommandError error_with_message(std::string_view code, std::string message);

// The text of an OS error as the I/O constructors write it.
std::string os_error_text(int os_error);

// Turns a SAVE_FAILED from write_file_atomic into WRITE_FAILED with the same
// message; success stays success.
Status write_error(Status saved);

// {"code": ..., "message": ...}, in that order, nothing else.
Json error_to_json(CommandError error);
