/*
 * Fills a table of libzip function pointers at run time, so that callers reach the library through
 * the table and not through linked symbols. zip_api runs load_zip through load_once and hands out
 * its result, which is either a complete table or null.
 */
#include "pdf/convert/markup/zip_library.h"

#include "lib/shared_library.h"

namespace {

// The library whose interface zip.h describes (soname 4 since libzip 1.0).
constexpr const char* kZipLibrary = "libzip.so.4";

// A function newly added to ZipApi also needs its line in the chain below; otherwise its pointer
// stays null while the table still counts as complete. The lookup goes by name alone, so the
// signatures in ZipApi must match the library's.
const ZipApi* load_zip() {
  void* library = open_shared_library(kZipLibrary);
  if (!library) return nullptr;
  // Static, because callers keep using the pointer after this function has returned.
  static ZipApi api{};
  const bool complete = resolve_symbol(library, "zip_error_init", api.error_init) &&
                        resolve_symbol(library, "zip_error_fini", api.error_fini) &&
                        resolve_symbol(library, "zip_error_strerror", api.error_strerror) &&
                        resolve_symbol(library, "zip_get_error", api.get_error) &&
                        resolve_symbol(library, "zip_source_buffer_create", api.source_buffer_create) &&
                        resolve_symbol(library, "zip_source_buffer", api.source_buffer) &&
                        resolve_symbol(library, "zip_source_keep", api.source_keep) &&
                        resolve_symbol(library, "zip_source_free", api.source_free) &&
                        resolve_symbol(library, "zip_source_stat", api.source_stat) &&
                        resolve_symbol(library, "zip_source_open", api.source_open) &&
                        resolve_symbol(library, "zip_source_read", api.source_read) &&
                        resolve_symbol(library, "zip_source_close", api.source_close) &&
                        resolve_symbol(library, "zip_source_error", api.source_error) &&
                        resolve_symbol(library, "zip_open_from_source", api.open_from_source) &&
                        resolve_symbol(library, "zip_file_add", api.file_add) &&
                        resolve_symbol(library, "zip_set_file_compression", api.set_file_compression) &&
                        resolve_symbol(library, "zip_file_set_dostime", api.file_set_dostime) &&
                        resolve_symbol(library, "zip_stat_init", api.stat_init) &&
                        resolve_symbol(library, "zip_close", api.close) &&
                        resolve_symbol(library, "zip_discard", api.discard);
  // The chain stops at the first symbol that is missing, and a partly filled table is never handed
  // out.
  return complete ? &api : nullptr;
}

}  // namespace

const ZipApi* zip_api() { return load_once<ZipApi, load_zip>(); }
