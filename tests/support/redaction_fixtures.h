#pragma once
// PDF fixtures for redaction tests, and running the content scrubber over a
// file the way the redaction job does: scrub the marked pages, unhook the
// replaced originals, save.

#include <map>
#include <string>
#include <vector>

#include "pdf/redact/scrub/scrub_types.h"

// "<< entries /Length N >>" with the stream data.
std::string stream_object(const std::string& entries, const std::string& data);

// A one-page document (MediaBox 0 0 300 200): object 1 the catalog, 2 the
// page tree, 3 the page with the resources text, 4 its content stream, then
// the extra objects from 5 on.
std::string one_page_pdf(const std::string& content, const std::string& resources,
                         const std::vector<std::string>& extra_objects = {});

struct ScrubRun {
  // Pages whose content was unusable, in page order.
  std::vector<uint32_t> unusable;
  RedactStats stats;
  // The saved file (the input when a dry run).
  std::string saved;
};

// Scrubs the marked pages of the file (page index to marks in page space)
// and saves it; fails the test when it does not load or save.
ScrubRun scrub_pdf(const std::string& pdf, const std::map<uint32_t, std::vector<MarkRect>>& marks,
                   const ScrubOptions& options = {}, bool dry_run = false);

// The decoded content streams of a page, joined.
std::string page_content(const std::string& pdf, uint32_t page);

// The page dictionary's entry as qpdf writes it ("[ 4 0 R ]"), references
// followed for a resources dictionary only when it is direct.
std::string page_entry(const std::string& pdf, uint32_t page, const std::string& key);
