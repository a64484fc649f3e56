/*
 * Fills a table of OpenSSL function pointers from libcrypto at run time and hands it out through
 * crypto_api().
 */
#include "updater/crypto_library.h"

#include <openssl/opensslv.h>

#include "lib/shared_library.h"

namespace {

#define QV_TEXT_OF(x) #x
// Two levels are needed so that the argument is expanded before # turns it into text: a major
// version of 3 gives "libcrypto.so.3", not the macro's name.
#define QV_NUMBER_TEXT(x) QV_TEXT_OF(x)
// The library of the major version the headers describe.
constexpr const char* kCryptoLibrary = "libcrypto.so." QV_NUMBER_TEXT(OPENSSL_VERSION_MAJOR);
#undef QV_NUMBER_TEXT
#undef QV_TEXT_OF

const CryptoApi* load_crypto() {
  void* library = open_shared_library(kCryptoLibrary);
  if (!library) return nullptr;
  static CryptoApi api{};
  // The chain ends at the first missing symbol, and a partly filled table is not handed out, so
  // callers can use each pointer without testing it.
  const bool complete = resolve_symbol(library, "EVP_MD_CTX_new", api.md_ctx_new) &&
                        resolve_symbol(library, "EVP_MD_CTX_free", api.md_ctx_free) &&
                        resolve_symbol(library, "EVP_sha512", api.sha512) &&
                        resolve_symbol(library, "EVP_DigestInit_ex", api.digest_init_ex) &&
                        resolve_symbol(library, "EVP_DigestUpdate", api.digest_update) &&
                        resolve_symbol(library, "EVP_DigestFinal_ex", api.digest_final_ex) &&
                        resolve_symbol(library, "EVP_EncodeBlock", api.encode_block);
  return complete ? &api : nullptr;
}

}  // namespace

const CryptoApi* crypto_api() { return load_once<CryptoApi, load_crypto>(); }
