/*
 * Computes SHA-512 through the function table from crypto_api(), for data that arrives in pieces
 * or for a whole file. The constructor starts the digest, update adds pieces in order and
 * finish_base64 ends it. A failed start leaves a null context, which callers notice only by the
 * empty result.
 */
#include "updater/sha512_digest.h"

#include <fstream>
#include <vector>

#include "updater/crypto_library.h"

// Without OpenSSL (it could not be loaded) the state has no context: the
// pieces are dropped and the digest is empty, which matches no manifest.
struct Sha512Digest::State {
  // Must stay declared before context, whose initialiser reads it.
  const CryptoApi* api = crypto_api();
  EVP_MD_CTX* context = api ? api->md_ctx_new() : nullptr;
  ~State() {
    if (context) api->md_ctx_free(context);
  }
};

Sha512Digest::Sha512Digest() : state_(std::make_unique<State>()) {
  if (state_->context && state_->api->digest_init_ex(state_->context, state_->api->sha512(), nullptr) != 1) {
    state_->api->md_ctx_free(state_->context);
    state_->context = nullptr;
  }
}

// Defined here because unique_ptr can delete State only where its full definition is known.
Sha512Digest::~Sha512Digest() = default;

void Sha512Digest::update(std::string_view piece) {
  if (state_->context) state_->api->digest_update(state_->context, piece.data(), piece.size());
}

std::string Sha512Digest::finish_base64() {
  if (!state_->context) return {};
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (state_->api->digest_final_ex(state_->context, digest, &length) != 1) return {};
  // A 64-byte digest needs 4 * ((64 + 2) / 3) = 88 characters, plus one for the zero that
  // EVP_EncodeBlock appends. The returned count leaves that zero out, so the resize drops it.
  std::string text(4 * ((length + 2) / 3) + 1, '\0');
  const int written = state_->api->encode_block(reinterpret_cast<unsigned char*>(text.data()), digest, int(length));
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
    // The last, short read marks the stream as failed but still delivers bytes, so the count
    // decides: 65,537 bytes arrive as 65,536 and then 1.
    if (count <= 0) break;
    digest.update(std::string_view(buffer.data(), size_t(count)));
    result.size += static_cast<unsigned long long>(count);
  }
  if (file.bad()) return std::nullopt;
  result.sha512_base64 = digest.finish_base64();
  if (result.sha512_base64.empty()) return std::nullopt;
  return result;
}
