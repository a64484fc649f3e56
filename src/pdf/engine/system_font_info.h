#pragma once
// Our own source of system fonts for PDFium. PDFium's Linux source walks the
// font folders in every process before it maps the first font a document
// does not embed; this one gives PDFium the same fonts from the list stored
// between runs (pdf/fonts/system_font_cache.h), so a start-up reads one small
// file instead. Engine thread only.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "pdf/engine/pdfium_api.h"
#include "pdf/fonts/system_font_scan.h"

struct SystemFontSource {
  std::vector<std::string> folders;
  // Where the list is stored; none keeps it for this process only.
  std::optional<std::filesystem::path> cache_file;
};

// PDFium's font folders, and the list kept as "system-fonts.bin" in the
// application's cache folder (none when that folder cannot be named).
SystemFontSource default_system_font_source();

// The installed faces as PDFium is told of them: the list kept in the
// cache file, walked again when a font folder changed. Any thread.
std::vector<SystemFontFace> installed_font_faces();

// A font source of PDFium's kind (version 1) that reads or walks the list
// when PDFium first enumerates the fonts. Its Release frees it: hand it to
// FPDF_SetSystemFontInfo, which takes ownership.
FPDF_SYSFONTINFO* make_system_font_info(const PdfiumApi& api, SystemFontSource source);

// Installs make_system_font_info(api, source) in place of PDFium's own.
// Call before the first document is opened.
void install_system_font_list(const PdfiumApi& api, SystemFontSource source);
