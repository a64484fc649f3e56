#pragma once
// Object-level additions to fixture PDFs, written through qpdf: Info
// entries, outlines, link annotations, anything a test needs to place.
// Object texts may name pages as "{page N}" (0-based); each is replaced by a
// reference to page N of the document being edited.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

// Loads pdf with qpdf, runs edit on it and returns the rewritten file.
std::string edit_pdf(const std::string& pdf, const std::function<void(QPDF&)>& edit);

// Parses one object text, "{page N}" placeholders resolved.
QPDFObjectHandle parse_fixture_object(QPDF& qpdf, const std::string& text);

// Sets the trailer's Info dictionary; values are object texts such as
// "(  Report  )" or "<FEFF00DC>".
std::string with_info(const std::string& pdf,
                      const std::vector<std::pair<std::string, std::string>>& entries);

struct FixtureBookmark {
  // Object text of the title string; empty leaves the title out.
  std::string title;
  // Extra entries of the outline item, such as "/Dest [{page 1} /Fit]" or
  // "/A << /S /URI /URI (https://example.com) >>".
  std::string target;
  std::vector<FixtureBookmark> children;
};

// Replaces the document's outline with these top-level items.
std::string with_outline(const std::string& pdf, const std::vector<FixtureBookmark>& items);

// Adds link annotations to a page; each text holds the entries after
// "/Type /Annot /Subtype /Link", such as "/Rect [0 0 10 10] /Dest [{page 0} /Fit]".
std::string with_links(const std::string& pdf, int page, const std::vector<std::string>& links);
