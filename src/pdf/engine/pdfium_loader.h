#pragma once
// Finding and loading the PDFium shared library, once per process.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "pdf/engine/pdfium_api.h"

inline constexpr const char* kPdfiumFileName = "libpdfium.so";

struct PdfiumSearch {
  // The application's resource folder, when known.
  std::optional<std::filesystem::path> resource_dir;
  // The folder fixed when the program was built; its "pdfium" subfolder is
  // the last candidate.
  std::filesystem::path build_dir;
};

// The default search: no resource folder, the build folder of this build.
PdfiumSearch default_pdfium_search();

// In order: PDFIUM_DYNAMIC_LIB_PATH (a folder holding the library, or the
// library file itself); resource/pdfium/; the executable's folder and its
// pdfium/ subfolder; the build folder's pdfium/ subfolder.
std::vector<std::filesystem::path> pdfium_library_candidates(const PdfiumSearch& search);

// The folder of the first candidate that is a regular file; loads nothing.
std::optional<std::filesystem::path> find_pdfium_dir(const PdfiumSearch& search);

// The outcome of the one load attempt of this process: the bound functions,
// or the text of the failure ("PDFium library not found (tried: ...)" or
// "PDFium could not be loaded: ..."). The first call loads and initialises
// the library (call it on the engine thread); later calls return the same
// outcome whatever search they pass.
struct PdfiumLoad {
  const PdfiumApi* api = nullptr;
  std::string error;
  // The file that was loaded (empty when none was): helper processes load
  // this same file.
  std::filesystem::path library;
};
const PdfiumLoad& load_pdfium_once(const PdfiumSearch& search);
