/*
 * Builds an ordered list of paths where the PDFium library may lie, loads the first that is a
 * regular file and fills a table of function pointers from its symbols. load_pdfium_once runs this
 * and keeps the outcome, success or failure, in a static; find_pdfium_dir walks the same list
 * without loading. The library is initialised through the table just filled, so binding has to
 * come first.
 */
#include "pdf/engine/pdfium_loader.h"

#include <dlfcn.h>

#include <cstdlib>
#include <mutex>
#include <system_error>

#ifndef QV_BUILD_DIR
// When the build does not define the folder, the last candidate is relative to the working
// directory: "./pdfium/libpdfium.so".
#define QV_BUILD_DIR "."
#endif

namespace fs = std::filesystem;

namespace {

// The error_code overload returns false for a missing or unreadable path instead of throwing, so
// the search goes on to the next candidate.
bool names_regular_file(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);  // follows symbolic links
}

std::optional<fs::path> executable_dir() {
  std::error_code error;
  fs::path exe = fs::read_symlink("/proc/self/exe", error);
  if (error || !exe.has_parent_path()) return std::nullopt;
  return exe.parent_path();
}

PdfiumLoad load_from(const PdfiumSearch& search) {
  const auto candidates = pdfium_library_candidates(search);
  // Points into candidates, which has to stay alive and unchanged until the path is copied into
  // the result. The first regular file is final: if it fails to load, later candidates are not
  // tried.
  const fs::path* chosen = nullptr;
  for (const auto& candidate : candidates) {
    if (names_regular_file(candidate)) {
      chosen = &candidate;
      break;
    }
  }
  if (!chosen) {
    std::string tried;
    for (const auto& candidate : candidates) {
      if (!tried.empty()) tried += ", ";
      tried += candidate.string();
    }
    return {nullptr, "PDFium library not found (tried: " + tried + ")"};
  }

  // DEEPBIND: the library carries its own FreeType and must bind to it rather
  // than to a copy already loaded into the process (GTK brings one).
  // AddressSanitizer refuses DEEPBIND; sanitizer builds (tests only, no GTK
  // in the process) load without it.
#if defined(__SANITIZE_ADDRESS__)
  constexpr int kFlags = RTLD_NOW | RTLD_LOCAL;
#else
  constexpr int kFlags = RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND;
#endif
  void* handle = dlopen(chosen->c_str(), kFlags);
  if (!handle) {
    // dlerror clears its message when read, so it is called once; it may return null, which must
    // not reach std::string.
    const char* text = dlerror();
    return {nullptr, std::string("PDFium could not be loaded: ") + (text ? text : "unknown error")};
  }

  auto* api = new PdfiumApi();  // lives for the rest of the process
#define QV_BIND_PDFIUM_POINTER(name, result, params)                                          \
  api->name = reinterpret_cast<result(*) params>(dlsym(handle, #name));                       \
  if (!api->name) {                                                                           \
    delete api;                                                                               \
    dlclose(handle);                                                                          \
    return {nullptr, "PDFium could not be loaded: " + std::string(chosen->string()) +         \
                         ": undefined symbol: " #name};                                       \
  }
  // A missing required symbol frees the table and closes the library before it is initialised.
  // Optional ones stay null, so a caller must test them before use.
  QV_PDFIUM_ALL_FUNCTIONS(QV_BIND_PDFIUM_POINTER)
#undef QV_BIND_PDFIUM_POINTER
#define QV_BIND_OPTIONAL_PDFIUM_POINTER(name, result, params) \
  api->name = reinterpret_cast<result(*) params>(dlsym(handle, #name));
  QV_PDFIUM_OPTIONAL_FUNCTIONS(QV_BIND_OPTIONAL_PDFIUM_POINTER)
#undef QV_BIND_OPTIONAL_PDFIUM_POINTER

  FPDF_LIBRARY_CONFIG config{};
  config.version = 2;
  api->FPDF_InitLibraryWithConfig(&config);
  return {api, {}, *chosen};
}

}  // namespace

PdfiumSearch default_pdfium_search() { return {std::nullopt, fs::path(QV_BUILD_DIR)}; }

std::vector<fs::path> pdfium_library_candidates(const PdfiumSearch& search) {
  std::vector<fs::path> candidates;
  if (const char* value = std::getenv("PDFIUM_DYNAMIC_LIB_PATH")) {
    std::error_code error;
    fs::path configured(value);
    if (fs::is_directory(configured, error)) candidates.push_back(configured / kPdfiumFileName);
    else candidates.push_back(configured);
  }
  if (search.resource_dir) candidates.push_back(*search.resource_dir / "pdfium" / kPdfiumFileName);
  if (auto exe_dir = executable_dir()) {
    candidates.push_back(*exe_dir / kPdfiumFileName);
    candidates.push_back(*exe_dir / "pdfium" / kPdfiumFileName);
  }
  candidates.push_back(search.build_dir / "pdfium" / kPdfiumFileName);
  return candidates;
}

std::optional<fs::path> find_pdfium_dir(const PdfiumSearch& search) {
  for (const auto& candidate : pdfium_library_candidates(search)) {
    if (names_regular_file(candidate) && candidate.has_parent_path()) return candidate.parent_path();
  }
  return std::nullopt;
}

const PdfiumLoad& load_pdfium_once(const PdfiumSearch& search) {
  static std::once_flag once;
  static PdfiumLoad outcome;
  // Threads that arrive during the first call wait here until outcome is complete.
  std::call_once(once, [&] { outcome = load_from(search); });
  return outcome;
}
