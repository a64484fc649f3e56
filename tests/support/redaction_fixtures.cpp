/*
 * Builds small PDFs from object texts, runs the scrubber over them and reads pages back for
 * checks. scrub_pdf loads the file, scrubs each marked page, unhooks the replaced originals and
 * saves; page_content and page_entry load the bytes again from scratch, so they show what was
 * really written and not the state in memory.
 */
#include "support/redaction_fixtures.h"

#include <gtest/gtest.h>

#include "pdf/objects/stream_data.h"
#include "pdf/redact/scrub/scrub_page.h"
#include "pdf/rewrite/object_document.h"
#include "pdf/rewrite/page_content.h"
#include "support/fixtures.h"
#include "support/object_documents.h"

std::string stream_object(const std::string& entries, const std::string& data) {
  return "<< " + entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

std::string one_page_pdf(const std::string& content, const std::string& resources,
                         const std::vector<std::string>& extra_objects) {
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Resources " + resources + " /Contents 4 0 R >>",
      stream_object("", content),
  };
  objects.insert(objects.end(), extra_objects.begin(), extra_objects.end());
  return pdf_from_objects(objects);
}

ScrubRun scrub_pdf(const std::string& pdf, const std::map<uint32_t, std::vector<MarkRect>>& marks,
                   const ScrubOptions& options, bool dry_run) {
  ScrubRun run;
  auto document = load_for_rewrite(shared_bytes(pdf), std::nullopt);
  if (!document) {
    // Marks the test as failed but lets it go on, so the caller receives a run whose saved file is
    // empty.
    ADD_FAILURE() << "fixture does not load: " << document.error().message;
    return run;
  }
  QPDF& qpdf = document->qpdf();
  std::vector<QPDFObjectHandle> pages = qpdf.getAllPages();
  ScrubTrace trace;
  // The map is sorted by page index, which puts the unusable pages in order. Marks for pages past
  // the end are skipped without a failure.
  for (const auto& [index, rects] : marks) {
    if (index >= pages.size()) continue;
    if (scrub_page(qpdf, pages[index], rects, options, run.stats, dry_run, &trace)) run.unusable.push_back(index);
  }
  // A dry run ends before unhooking and saving and hands back the input bytes unchanged.
  if (dry_run) {
    run.saved = pdf;
    return run;
  }
  // The trace is shared by all pages, so unhooking waits until the last page has been scrubbed and
  // the list is complete.
  unhook_replaced_originals(qpdf, trace.replaced_originals);
  auto saved = save_after_rewrite(*document);
  if (!saved) {
    ADD_FAILURE() << "does not save: " << saved.error().message;
    return run;
  }
  run.saved = bytes_text(*saved);
  return run;
}

std::string page_content(const std::string& pdf, uint32_t page) {
  auto document = load_for_rewrite(shared_bytes(pdf), std::nullopt);
  // Failures come back as text in brackets, so a comparison in a test fails and shows the reason.
  if (!document) return "(does not load)";
  std::vector<QPDFObjectHandle> pages = document->qpdf().getAllPages();
  if (page >= pages.size()) return "(no page)";
  auto ids = page_content_ids(pages[page]);
  if (!ids) return "(no contents)";
  std::string out;
  for (const QPDFObjGen& id : *ids) {
    const Bytes bytes = decoded_stream_content(document->qpdf().getObject(id));
    // The streams are joined with nothing between them.
    out.append(bytes.begin(), bytes.end());
  }
  return out;
}

std::string page_entry(const std::string& pdf, uint32_t page, const std::string& key) {
  auto document = load_for_rewrite(shared_bytes(pdf), std::nullopt);
  if (!document) return "(does not load)";
  std::vector<QPDFObjectHandle> pages = document->qpdf().getAllPages();
  if (page >= pages.size()) return "(no page)";
  // Reads the page's own dictionary only: a value inherited from the page tree is not found, and
  // an absent entry gives "null".
  return pages[page].getKey(key).unparse();
}
