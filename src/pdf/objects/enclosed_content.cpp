/*
 * Puts a stream before and after a page's content so that its graphics state and marked content
 * are closed when it ends. BalanceWalk counts the operators, content_balance turns the counts into
 * what is missing on either side, and content_enclosure writes the operators that make up for it.
 * enclose_page_content returns the new stream list, leaving the page itself unchanged.
 * enclose_unbalanced_page_content applies this to a whole document, but only to a page that needs
 * it, and hands back the bytes it was given when a step fails.
 */
#include "pdf/objects/enclosed_content.h"

#include <algorithm>
#include <exception>

#include "pdf/objects/stream_data.h"
#include "pdf/rewrite/content_token_reader.h"
#include "pdf/rewrite/content_tokens.h"
#include "pdf/rewrite/object_layer_call.h"
#include "pdf/rewrite/page_content.h"
#include "pdf/rewrite/page_geometry.h"
#include "pdf/rewrite/rewrite_round_trip.h"

namespace {

// The running count over the streams of one content.
struct BalanceWalk {
  // Saves minus restores so far; negative once the content restores more than it saved.
  int64_t depth = 0;
  // The smallest depth reached, at most 0; its size is the number of "Q" without a "q" before
  // them.
  int64_t lowest = 0;
  uint64_t marked = 0;

  void read(std::string_view content, QPDFObjectHandle resources) {
    ContentTokens tokens(content);
    for (;;) {
      const QPDFTokenizer::Token token = tokens.next();
      if (token.getType() == QPDFTokenizer::tt_eof) return;
      // Operators are word tokens, so a "q" inside a string or a name is not counted.
      if (token.getType() != QPDFTokenizer::tt_word) continue;
      const std::string& op = token.getValue();
      if (op == "q") {
        ++depth;
      } else if (op == "Q") {
        // Lowers depth before comparing: a "Q" at depth 0 takes both to -1.
        lowest = std::min(lowest, --depth);
      } else if (op == "BMC" || op == "BDC") {
        ++marked;
      } else if (op == "EMC") {
        // A stray "EMC" is ignored, so it cannot cancel out a sequence opened later.
        if (marked > 0) --marked;
      } else if (op == "BI" || op == "ID") {
        // Skips the image's data, which may hold any bytes.
        read_image_keyword(tokens, resources);
      }
    }
  }
};

QPDFObjectHandle page_resources(QPDFObjectHandle page) {
  auto resources = inherited_page_attribute(page, "/Resources");
  return resources && resources->isDictionary() ? *resources : QPDFObjectHandle::newNull();
}

// The page at that index, or null.
QPDFObjectHandle page_at(QPDF& qpdf, uint32_t page) {
  const std::vector<QPDFObjectHandle>& pages = qpdf.getAllPages();
  return page < pages.size() ? pages[page] : QPDFObjectHandle::newNull();
}

std::string repeated_line(std::string_view op, uint64_t count) {
  std::string text;
  for (uint64_t i = 0; i < count; ++i) {
    text += op;
    text += '\n';
  }
  return text;
}

}  // namespace

ContentBalance content_balance(QPDF& qpdf, std::span<const QPDFObjGen> ids, QPDFObjectHandle resources) {
  BalanceWalk walk;
  for (const QPDFObjGen& id : ids) {
    try {
      const Bytes data = decoded_stream_content(qpdf.getObject(id));
      // One walk serves all the streams, since a "q" in one may be matched by a "Q" in the next;
      // the tokenizer starts afresh with each.
      walk.read({reinterpret_cast<const char*>(data.data()), data.size()}, resources);
    } catch (const std::exception&) {
      // What was counted of the stream stands; the rest counts as nothing.
    }
  }
  // For "Q q q" the depth goes -1, 0, 1 with a lowest of -1: one unmatched restore, and 1 - (-1) =
  // 2 states still open once that restore has been given its save.
  return {.unmatched_restores = static_cast<uint64_t>(-walk.lowest),
          .open_states = static_cast<uint64_t>(walk.depth - walk.lowest),
          .open_marked = walk.marked};
}

// The extra pair encloses even balanced content, so changes it makes outside its own "q" and "Q"
// end with it. For "Q q q" this opens with two "q" and closes with three "Q", ending at depth 0.
// Marked content is closed before the states are restored.
ContentEnclosure content_enclosure(const ContentBalance& balance) {
  return {.open = repeated_line("q", balance.unmatched_restores + 1),
          .close = repeated_line("EMC", balance.open_marked) + repeated_line("Q", balance.open_states + 1)};
}

QPDFObjGen plain_enclosure_stream(QPDF& qpdf, std::string_view text) {
  return qpdf.newStream(std::string(text)).getObjGen();
}

ContentEnclosure page_content_enclosure(QPDF& qpdf, QPDFObjectHandle page, std::span<const QPDFObjGen> ids) {
  return content_enclosure(content_balance(qpdf, ids, page_resources(page)));
}

std::vector<QPDFObjGen> enclose_page_content(QPDF& qpdf, QPDFObjectHandle page, std::span<const QPDFObjGen> ids,
                                             const EnclosureStreamMaker& make) {
  const ContentEnclosure enclosure = page_content_enclosure(qpdf, page, ids);
  // An empty make falls back to a plain new stream; otherwise the caller decides how both
  // enclosing streams are created.
  auto stream = [&](const std::string& text) { return make ? make(text) : plain_enclosure_stream(qpdf, text); };
  std::vector<QPDFObjGen> enclosed;
  enclosed.reserve(ids.size() + 2);
  enclosed.push_back(stream(enclosure.open));
  enclosed.insert(enclosed.end(), ids.begin(), ids.end());
  enclosed.push_back(stream(enclosure.close));
  return enclosed;
}

// A final depth of 0 is not enough: "Q q" ends there, yet has one unmatched restore and one open
// state.
bool is_unbalanced(const ContentBalance& balance) {
  return balance.unmatched_restores > 0 || balance.open_states > 0 || balance.open_marked > 0;
}

SharedBytes enclose_unbalanced_page_content(const SharedBytes& bytes, uint32_t page,
                                            const std::optional<std::string>& password) {
  // A quick look first: most pages are balanced, and the full load below
  // resolves every object of the document.
  auto reading = load_for_reading(bytes, password);
  if (!reading) return bytes;
  const auto unbalanced = object_layer_call("PDF_PARSE_FAILED", [&]() -> Result<bool> {
    QPDFObjectHandle page_object = page_at(reading->qpdf(), page);
    // An index past the last page arrives here as null and counts as balanced, so the document
    // stays as it is.
    if (!page_object.isDictionary()) return false;
    auto ids = page_content_ids(page_object);
    if (!ids) return fail(std::move(ids.error()));
    return is_unbalanced(content_balance(reading->qpdf(), *ids, page_resources(page_object)));
  });
  // A page whose content could not be examined is treated like a balanced one.
  if (!unbalanced || !*unbalanced) return bytes;

  auto enclosed = rewrite_bytes(bytes, password, [&](ObjectDocument& document) -> Status {
    return object_layer_call("PDF_REWRITE_FAILED", [&]() -> Status {
      QPDF& qpdf = document.qpdf();
      // Looked up again because the handle found above belongs to the other loaded copy of the
      // document.
      QPDFObjectHandle page_object = page_at(qpdf, page);
      auto ids = page_content_ids(page_object);
      if (!ids) return fail(std::move(ids.error()));
      return set_page_contents(page_object, enclose_page_content(qpdf, page_object, *ids));
    });
  });
  return enclosed ? *enclosed : bytes;
}
