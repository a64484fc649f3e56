#pragma once
// SHA-512 over OpenSSL, fed piece by piece, written as the manifest writes
// digests: standard Base64 with padding (88 characters).

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class Sha512Digest {
 public:
  Sha512Digest();
  ~Sha512Digest();
  Sha512Digest(const Sha512Digest&) = delete;
  Sha512Digest& operator=(const Sha512Digest&) = delete;

  void update(std::string_view piece);
  // The digest in Base64; the digest cannot be fed afterwards. Empty when
  // OpenSSL could not be loaded.
  std::string finish_base64();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

struct FileDigest {
  unsigned long long size = 0;
  std::string sha512_base64;
};

// Size and digest of a file read from the disk; none when it cannot be read
// or digested.
std::optional<FileDigest> digest_file(const std::filesystem::path& path);
