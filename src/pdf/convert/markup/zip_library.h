#pragma once
// libzip, loaded the first time a document is exported to Word: with the
// OpenSSL it depends on it would otherwise be loaded into every process at
// start.

#include <zip.h>

struct ZipApi {
  void (*error_init)(zip_error_t* error);
  void (*error_fini)(zip_error_t* error);
  const char* (*error_strerror)(zip_error_t* error);
  zip_error_t* (*get_error)(zip_t* archive);
  zip_source_t* (*source_buffer_create)(const void* data, zip_uint64_t size, int free_data, zip_error_t* error);
  zip_source_t* (*source_buffer)(zip_t* archive, const void* data, zip_uint64_t size, int free_data);
  void (*source_keep)(zip_source_t* source);
  void (*source_free)(zip_source_t* source);
  int (*source_stat)(zip_source_t* source, zip_stat_t* stat);
  int (*source_open)(zip_source_t* source);
  zip_int64_t (*source_read)(zip_source_t* source, void* data, zip_uint64_t size);
  int (*source_close)(zip_source_t* source);
  zip_error_t* (*source_error)(zip_source_t* source);
  zip_t* (*open_from_source)(zip_source_t* source, int flags, zip_error_t* error);
  zip_int64_t (*file_add)(zip_t* archive, const char* name, zip_source_t* source, zip_flags_t flags);
  int (*set_file_compression)(zip_t* archive, zip_uint64_t index, zip_int32_t method, zip_uint32_t level);
  int (*file_set_dostime)(zip_t* archive, zip_uint64_t index, zip_uint16_t time, zip_uint16_t date,
                          zip_flags_t flags);
  void (*stat_init)(zip_stat_t* stat);
  int (*close)(zip_t* archive);
  void (*discard)(zip_t* archive);
};

// The loaded library, or null when it cannot be loaded. Loaded once per
// process; the table never changes afterwards.
const ZipApi* zip_api();
