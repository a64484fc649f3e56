/*
 * Writes recognised words into a PDF as invisible text and commits the result as one edit.
 * commit_ocr_text_layer checks the revision, takes the document's bytes and rewrites them in a
 * separate qpdf document; the open document is touched only by the final commit, so a failure
 * before it leaves no partial layer. Pages share one font, whose two-byte codes are the UTF-16
 * values of the characters, and the content stream, the font's encoding and its CMap must agree on
 * that. Most errors on the way are folded into OCR_WRITE_FAILED.
 */
#include "pdf/ocr/text_layer.h"

#include <cstdio>
#include <map>

#include <qpdf/QPDFObjectHandle.hh>

#include "lib/unicode_text.h"
#include "pdf/document/documents.h"
#include "pdf/history/edit_protocol.h"
#include "pdf/objects/enclosed_content.h"
#include "pdf/objects/pdf_number.h"
#include "pdf/objects/stream_data.h"
#include "pdf/rewrite/object_document.h"
#include "pdf/rewrite/object_layer_call.h"
#include "pdf/rewrite/page_content.h"

namespace {

// How far the search for inherited resources climbs the page tree.
constexpr int kResourceWalkLimit = 64;
// Ranges per bfrange block of the CMap.
constexpr int kRangesPerBlock = 100;

std::span<const uint8_t> as_bytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// The dictionary itself, or the one a reference leads to; none otherwise.
std::optional<QPDFObjectHandle> resolve_dictionary(QPDFObjectHandle object) {
  // The copy is direct even when the original is a shared indirect object, so keys replaced in it
  // do not show up on other pages that use the same dictionary.
  if (object.isDictionary()) return object.shallowCopy();
  return std::nullopt;
}

// A direct copy of the resources the page has or inherits; empty when none.
QPDFObjectHandle page_resources_copy(QPDFObjectHandle page) {
  QPDFObjectHandle node = page;
  // The limit ends the walk when the /Parent links form a loop.
  for (int seen = 0; seen < kResourceWalkLimit; ++seen) {
    if (!node.isDictionary()) break;
    if (auto resources = resolve_dictionary(node.getKey("/Resources"))) return *resources;
    QPDFObjectHandle parent = node.getKey("/Parent");
    if (!parent.isIndirect()) break;
    node = parent;
  }
  return QPDFObjectHandle::newDictionary();
}

// The font and the enclosure streams, shared by all pages of a commit (pages
// whose content needs the same enclosure share its streams).
struct SharedLayerObjects {
  QPDFObjectHandle font;
  std::map<std::string, QPDFObjGen, std::less<>> enclosures;
};

// Identity-H makes each two-byte code its own CID, and the CMap maps it back to the same number as
// Unicode. No font program is embedded. /DW 500 gives every character a width of half an em, so
// whoever builds a run's matrix has to count on that width.
QPDFObjectHandle add_layer_font(QPDF& qpdf) {
  const std::string cmap = ocr_to_unicode_cmap();
  QPDFObjectHandle to_unicode = new_stream(qpdf, as_bytes(cmap));
  QPDFObjectHandle descriptor = qpdf.makeIndirectObject(QPDFObjectHandle::parse(
      "<< /Type /FontDescriptor /FontName /QuorvaneOCR /Flags 4 /FontBBox [0 -200 500 800] /ItalicAngle 0 "
      "/Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 >>"));
  QPDFObjectHandle descendant = QPDFObjectHandle::parse(
      "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /QuorvaneOCR "
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /DW 500 "
      "/CIDToGIDMap /Identity >>");
  descendant.replaceKey("/FontDescriptor", descriptor);
  descendant = qpdf.makeIndirectObject(descendant);
  QPDFObjectHandle font = QPDFObjectHandle::parse(
      "<< /Type /Font /Subtype /Type0 /BaseFont /QuorvaneOCR /Encoding /Identity-H >>");
  font.replaceKey("/DescendantFonts", QPDFObjectHandle::newArray({descendant}));
  font.replaceKey("/ToUnicode", to_unicode);
  return qpdf.makeIndirectObject(font);
}

Status add_page_layer(QPDF& qpdf, QPDFObjectHandle page, const OcrPage& ocr_page, SharedLayerObjects& shared) {
  QPDFObjectHandle text = new_stream(qpdf, as_bytes(ocr_text_content(ocr_page.runs)));

  QPDFObjectHandle resources = page_resources_copy(page);
  QPDFObjectHandle fonts = resolve_dictionary(resources.getKey("/Font")).value_or(QPDFObjectHandle::newDictionary());
  // Added to the copied fonts, so the names the page's own content uses still resolve.
  fonts.replaceKey(kOcrFontResource, shared.font);
  resources.replaceKey("/Font", fonts);

  if (!page.isDictionary()) return fail(error_from_object_layer("OCR_WRITE_FAILED", "the page is not a dictionary"));
  auto former = page_content_ids(page);
  if (!former) return fail(error_from_object_layer("OCR_WRITE_FAILED", former.error().message));
  std::vector<QPDFObjGen> contents = enclose_page_content(qpdf, page, *former, [&](std::string_view text) {
    // The stream is created only when this enclosure text is new; later pages with the same text
    // reuse its object id.
    auto [entry, added] = shared.enclosures.try_emplace(std::string(text));
    if (added) entry->second = plain_enclosure_stream(qpdf, text);
    return entry->second;
  });
  // The text layer comes last, after the page's former content.
  contents.push_back(text.getObjGen());
  if (auto set = set_page_contents(page, contents); !set) {
    return fail(error_from_object_layer("OCR_WRITE_FAILED", set.error().message));
  }
  // Replaced only after the contents were set, so an earlier error return leaves the page's
  // resources as they were.
  page.replaceKey("/Resources", resources);
  return {};
}

CommandError recoded(CommandError error, std::string_view code) {
  error.code = std::string(code);
  return error;
}

// The snapshot with the text layer added, as new bytes.
Result<SharedBytes> bytes_with_text_layer(const SharedBytes& snapshot, const std::vector<OcrPage>& pages) {
  auto loaded = load_for_rewrite(snapshot, std::nullopt);
  if (!loaded) return fail(recoded(std::move(loaded.error()), "OCR_WRITE_FAILED"));
  ObjectDocument& document = *loaded;
  // Encrypted files are refused before anything is added or saved.
  if (document.qpdf().isEncrypted()) return fail(command_error("OCR_ENCRYPTED"));
  auto added = object_layer_call("OCR_WRITE_FAILED", [&]() { return add_ocr_text_layer(document.qpdf(), pages); });
  if (!added) return fail(std::move(added.error()));
  auto saved = save_after_rewrite(document);
  if (!saved) return fail(recoded(std::move(saved.error()), "OCR_WRITE_FAILED"));
  return saved;
}

}  // namespace

std::string format_ocr_number(float value) { return format_pdf_number(value, 3); }

std::string ocr_to_unicode_cmap() {
  std::string cmap =
      "/CIDInit /ProcSet findresource begin\n"
      "12 dict begin\n"
      "begincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
      "/CMapName /Adobe-Identity-UCS def\n"
      "/CMapType 2 def\n"
      "1 begincodespacerange\n"
      "<0000> <FFFF>\n"
      "endcodespacerange\n";
  std::vector<int> high_bytes;
  for (int high = 0; high <= 0xFF; ++high) {
    // High bytes D8 to DF are surrogates and stand for no character of their own. Leaving out
    // these 8 of 256 gives 248 ranges, written in blocks of 100, 100 and 48, because a bfrange
    // block may hold at most 100.
    if (high < 0xD8 || high > 0xDF) high_bytes.push_back(high);
  }
  for (size_t start = 0; start < high_bytes.size(); start += kRangesPerBlock) {
    const size_t end = std::min(high_bytes.size(), start + kRangesPerBlock);
    cmap += std::to_string(end - start) + " beginbfrange\n";
    for (size_t i = start; i < end; ++i) {
      char line[32];
      // Each range covers one high byte, since only the last byte may vary within a range: AC
      // gives <AC00> <ACFF> <AC00>.
      std::snprintf(line, sizeof line, "<%02X00> <%02XFF> <%02X00>\n", high_bytes[i], high_bytes[i], high_bytes[i]);
      cmap += line;
    }
    cmap += "endbfrange\n";
  }
  cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
  return cmap;
}

std::string ocr_text_content(const std::vector<OcrRun>& runs) {
  // Rendering mode 3 paints nothing but keeps the text selectable. The font size is 1, so a run's
  // matrix alone sets its size. The name must be the one in kOcrFontResource, or the font is not
  // found.
  std::string out = "BT\n3 Tr\n/QvOcrF 1 Tf\n";
  for (const OcrRun& run : runs) {
    for (float number : {run.a, run.b, run.c, run.d, run.e, run.f}) {
      out += format_ocr_number(number);
      out += ' ';
    }
    // Tm replaces the text matrix instead of adding to it, so no run depends on the one before.
    out += "Tm <";
    for (char32_t c : decode_utf8(run.text)) {
      // A code has exactly four hex digits, so characters above FFFF cannot be written and become
      // FFFD, as do control characters: "A" gives 0041, U+1F600 gives FFFD.
      const bool drawable = c >= 0x20 && c <= 0xFFFF && !(c >= 0xD800 && c <= 0xDFFF);
      char hex[8];
      std::snprintf(hex, sizeof hex, "%04X", drawable ? static_cast<unsigned>(c) : 0xFFFDu);
      out += hex;
    }
    out += "> Tj\n";
  }
  out += "ET\n";
  return out;
}

Status add_ocr_text_layer(QPDF& qpdf, const std::vector<OcrPage>& pages) {
  const std::vector<QPDFObjectHandle> page_objects = qpdf.getAllPages();
  SharedLayerObjects shared{.font = add_layer_font(qpdf), .enclosures = {}};
  for (const OcrPage& page : pages) {
    // Skipped before the range check, so a page without runs raises no error even when its index
    // is too high.
    if (page.runs.empty()) continue;
    if (page.page >= page_objects.size()) return fail(command_error("PAGE_OUT_OF_RANGE"));
    // Pages handled before the failure stay changed in this QPDF object; the caller above then
    // returns without saving it.
    if (auto added = add_page_layer(qpdf, page_objects[page.page], page, shared); !added) return added;
  }
  return {};
}

Result<OcrOutcome> commit_ocr_text_layer(Engine& engine, const OcrCommitRequest& request) {
  auto found = get_document(engine, request.document);
  if (!found) return fail(std::move(found.error()));
  OpenDocument& document = **found;
  // The runs were measured on the pages of that revision and might not fit any later one.
  if (document.revision != request.revision) return fail(command_error("DOCUMENT_CHANGED"));
  // With no pages to write, the current state is returned and no edit is committed.
  if (request.pages.empty()) {
    auto state = document_state(engine, request.document);
    if (!state) return fail(std::move(state.error()));
    return OcrOutcome{std::move(*state), request.skipped};
  }
  if (auto pdfium = require_pdfium(engine); !pdfium) return fail(std::move(pdfium.error()));
  auto snapshot = document_bytes(document.pdf);
  if (!snapshot) return fail(std::move(snapshot.error()));
  auto changed = bytes_with_text_layer(*snapshot, request.pages);
  if (!changed) return fail(std::move(changed.error()));
  // Receives the bytes from before and after the edit; both are moved, so neither may be used
  // below.
  auto state = commit_bytes_edit(engine, request.document, "ocr", std::move(*snapshot), std::move(*changed));
  if (!state) {
    CommandError error = std::move(state.error());
    // These two codes keep their meaning for the caller; every other one becomes OCR_WRITE_FAILED
    // with the rest of the error unchanged.
    if (error.code != "DOCUMENT_NOT_FOUND" && error.code != "INTERNAL") error.code = "OCR_WRITE_FAILED";
    return fail(std::move(error));
  }
  return OcrOutcome{std::move(*state), request.skipped};
}
