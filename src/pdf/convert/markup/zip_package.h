#pragma once
// A ZIP archive built in memory with libzip, for packages whose bytes must
// not depend on when they were written: every entry is compressed with
// DEFLATE at the default level and stamped 1980-01-01 00:00:00, the origin
// of the DOS date and time a ZIP entry carries.

#include <memory>
#include <string>
#include <string_view>

#include "lib/bytes.h"
#include "lib/command_error.h"

class ZipPackage {
 public:
  // "ENCODE_FAILED" with libzip's text when the archive cannot be started.
  static Result<ZipPackage> create();
  ZipPackage(ZipPackage&&) noexcept;
  ZipPackage& operator=(ZipPackage&&) noexcept;
  ~ZipPackage();

  // Adds an entry after those added before. The bytes are held, not
  // copied, until finish. "ENCODE_FAILED" with libzip's text.
  Status add(const std::string& name, SharedBytes bytes);
  // The same with a copy of the text.
  Status add(const std::string& name, std::string_view text);

  // Writes the central directory and gives the archive's bytes; the
  // package takes no more entries. "ENCODE_FAILED" with libzip's text.
  Result<Bytes> finish();

 private:
  struct State;
  explicit ZipPackage(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};
