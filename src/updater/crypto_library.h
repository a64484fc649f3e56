#pragma once
// OpenSSL's digest functions, loaded the first time a download is checked:
// libcrypto is large and only the updater uses it.

#include <openssl/evp.h>

struct CryptoApi {
  EVP_MD_CTX* (*md_ctx_new)();
  void (*md_ctx_free)(EVP_MD_CTX* context);
  const EVP_MD* (*sha512)();
  int (*digest_init_ex)(EVP_MD_CTX* context, const EVP_MD* type, ENGINE* engine);
  int (*digest_update)(EVP_MD_CTX* context, const void* data, size_t count);
  int (*digest_final_ex)(EVP_MD_CTX* context, unsigned char* digest, unsigned int* size);
  int (*encode_block)(unsigned char* text, const unsigned char* bytes, int count);
};

// The loaded library, or null when it cannot be loaded. Loaded once per
// process; the table never changes afterwards.
const CryptoApi* crypto_api();
