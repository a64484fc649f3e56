#include "updater/sha512_digest.h"

#include <openssl/evp.h>

#include <fstream>
#include <vector>

struct Sha512Digest::State {
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  ~State() { EVP_MD_CTX_free(context); }
};

Sha512Digest::Sha512Digest() : state_(std::make_unique<State>()) {
  EVP_DigestInit_ex(state_->context, EVP_sha512(), nullptr);
}

Sha512Digest::~Sha512Digest() = default;

void Sha512Digest::update(std::string_view piece) { EVP_DigestUpdate(state_->context, piece.data(), piece.size()); }

std::string Sha512Digest::finish_base64() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(state_->context, digest, &length);
  std::string text(4 * ((length + 2) / 3) + 1, '\0');
  const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), digest, int(length));
  text.resize(size_t(written));
  return text;
}

std::optional<FileDigest> digest_file(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  Sha512Digest digest;
  FileDigest result;
  std::vector<char> buffer(1 << 16);
  while (file) {
    file.read(buffer.data(), std::streamsize(buffer.size()));
    const auto count = file.gcount();
    if (count <= 0) break;
    digest.update(std::string_view(buffer.data(), size_t(count)));
    result.size += static_cast<unsigned long long>(count);
  }
  if (file.bad()) return std::nullopt;
  result.sha512_base64 = digest.finish_base64();
  return result;
}
