/*
 * Rebuilds a damaged PDF into new bytes. repair_damaged_pdf first lets rebuild load the bytes as
 * they are; if that fails, it searches the raw text for a catalog object, appends a trailer that
 * names it and tries rebuild once more. Each rebuild prunes the page tree in the loaded document
 * before saving, so that lost pages are neither listed nor counted. The input bytes are only read,
 * never changed.
 */
#include "pdf/document/damaged_pdf.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <string_view>

#include <qpdf/QPDFObjectHandle.hh>

#include "pdf/rewrite/object_document.h"
#include "pdf/rewrite/object_layer_call.h"
#include "pdf/rewrite/page_tree_check.h"

namespace {

constexpr std::string_view kCode = "PDF_DAMAGED";

// A view without a copy, valid only as long as the bytes behind it.
std::string_view as_text(std::span<const uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The number before position end (skipping blanks), and where it starts.
std::optional<std::pair<long, size_t>> number_before(std::string_view text, size_t end) {
  while (end > 0 && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  size_t start = end;
  while (start > 0 && std::isdigit(static_cast<unsigned char>(text[start - 1]))) --start;
  // The start is returned with the value so that the caller can go on reading leftwards from
  // there.
  if (start == end || end - start > 10) return std::nullopt;
  return std::pair{std::stol(std::string(text.substr(start, end - start))), start};
}

// "N G R" of the last object in the text whose dictionary says /Type
// /Catalog, looked for when the file has lost every trailer.
std::optional<std::string> catalog_reference(std::string_view text) {
  // The search runs backwards because updates to a PDF are appended, so the last catalog is the
  // newest one. Each failed candidate moves it to the next match further left.
  for (size_t at = text.rfind("/Catalog"); at != std::string_view::npos && at > 0;
       at = text.rfind("/Catalog", at - 1)) {
    const size_t window = at > 4096 ? at - 4096 : 0;
    // This can also hit the end of an "endobj"; the letter before it then makes number_before
    // fail, and the candidate is passed over.
    const size_t obj = text.rfind("obj", at);
    if (obj == std::string_view::npos || obj < window) continue;
    if (text.substr(window, at - window).find("endobj", obj - window) != std::string_view::npos) continue;
    // In "12 0 obj" the generation 0 is read first, then the number 12 to its left, and the answer
    // is "12 0 R".
    const auto generation = number_before(text, obj);
    if (!generation) continue;
    const auto number = number_before(text, generation->second);
    // Object 0 heads the list of free objects and can never be a catalog.
    if (!number || number->first <= 0) continue;
    return std::to_string(number->first) + " " + std::to_string(generation->first) + " R";
  }
  return std::nullopt;
}

SharedBytes with_trailer(const SharedBytes& bytes, const std::string& root) {
  // The leading line feed puts the keyword on a line of its own even when the file was cut in the
  // middle of a line.
  const std::string tail = "\ntrailer\n<< /Root " + root + " >>\n%%EOF\n";
  Bytes joined(bytes->span().begin(), bytes->span().end());
  joined.insert(joined.end(), tail.begin(), tail.end());
  return std::make_shared<ByteBuffer>(ByteBuffer::copy_of(joined));
}

// Drops /Kids entries that are not dictionaries (objects lost with the end
// of the file) and sets every /Count to the pages left below it. Answers
// the number of pages under node.
long prune_page_tree(QPDFObjectHandle node, std::set<QPDFObjGen>& seen, int depth) {
  if (depth > kMaxPageTreeDepth) return 0;
  QPDFObjectHandle kids = node.getKey("/Kids");
  // A node without a /Kids array is taken as a page and counts as one.
  if (!kids.isArray()) return 1;
  long pages = 0;
  std::vector<QPDFObjectHandle> kept;
  for (int i = 0; i < kids.getArrayNItems(); ++i) {
    QPDFObjectHandle kid = kids.getArrayItem(i);
    if (!kid.isDictionary()) continue;
    // Each indirect object is visited once, which ends loops in the tree; a page listed twice
    // keeps its first place only.
    if (kid.isIndirect() && !seen.insert(kid.getObjGen()).second) continue;
    const long below = prune_page_tree(kid, seen, depth + 1);
    // A branch left without pages is dropped as a whole.
    if (below == 0 && kid.hasKey("/Kids")) continue;
    kept.push_back(kid);
    pages += below;
  }
  node.replaceKey("/Kids", QPDFObjectHandle::newArray(kept));
  // The count is set from what was kept: a node with three pages of which one is lost goes from 3
  // to 2.
  node.replaceKey("/Count", QPDFObjectHandle::newInteger(pages));
  return pages;
}

Result<SharedBytes> rebuild(const SharedBytes& bytes, const std::optional<std::string>& password) {
  auto loaded = load_for_rewrite(bytes, password);
  if (!loaded) return fail(std::move(loaded.error()));
  ObjectDocument& document = *loaded;
  auto pruned = object_layer_call(kCode, [&]() -> Status {
    QPDFObjectHandle pages = document.qpdf().getRoot().getKey("/Pages");
    if (!pages.isDictionary()) return fail(command_error(kCode));
    std::set<QPDFObjGen> seen;
    // The root is marked as seen before the descent, so a kid that points back to it is skipped.
    if (pages.isIndirect()) seen.insert(pages.getObjGen());
    if (prune_page_tree(pages, seen, 1) == 0) return fail(command_error(kCode));
    return {};
  });
  if (!pruned) return fail(std::move(pruned.error()));
  return save_after_rewrite(document);
}

}  // namespace

bool has_pdf_header(std::span<const uint8_t> bytes) {
  // The limit is cut to the real size because first() must not be asked for more bytes than there
  // are; empty input gives false.
  return as_text(bytes.first(std::min<size_t>(bytes.size(), 1024))).find("%PDF-") != std::string_view::npos;
}

Result<SharedBytes> repair_damaged_pdf(const SharedBytes& bytes, const std::optional<std::string>& password) {
  if (!bytes || !has_pdf_header(bytes->span())) return fail(command_error(kCode));
  auto repaired = rebuild(bytes, password);
  if (repaired) return repaired;
  // Reached only after the first attempt failed. Without a catalog, repaired still holds that
  // failure and the function falls through to the error.
  const auto root = catalog_reference(as_text(bytes->span()));
  if (root) repaired = rebuild(with_trailer(bytes, *root), password);
  if (repaired) return repaired;
  // The errors of both attempts are dropped, so the caller sees one code whatever went wrong.
  return fail(command_error(kCode));
}
