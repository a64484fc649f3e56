#include "pdf/redact/xfa_scripts.h"

#include <optional>
#include <vector>

#include "pdf/objects/stream_data.h"

namespace {

bool name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
         c == '.' || c == ':' || static_cast<unsigned char>(c) >= 0x80;
}

// The element name of the tag whose "<" (or "</") ends just before `at`.
std::string_view tag_name(std::string_view xml, size_t at) {
  size_t end = at;
  while (end < xml.size() && name_char(xml[end])) ++end;
  return xml.substr(at, end - at);
}

bool is_script_name(std::string_view name) {
  const size_t colon = name.rfind(':');
  return (colon == std::string_view::npos ? name : name.substr(colon + 1)) == "script";
}

// Just past the markup that starts at `at` and is not an element: a comment,
// a CDATA section or a processing instruction; npos when it is none of them.
size_t skip_special(std::string_view xml, size_t at) {
  const struct {
    std::string_view open, close;
  } kinds[] = {{"<!--", "-->"}, {"<![CDATA[", "]]>"}, {"<?", "?>"}};
  for (const auto& kind : kinds) {
    if (xml.substr(at, kind.open.size()) != kind.open) continue;
    const size_t close = xml.find(kind.close, at + kind.open.size());
    return close == std::string_view::npos ? xml.size() : close + kind.close.size();
  }
  return std::string_view::npos;
}

// Just past the ">" of the tag starting at `at` (quoted attribute values
// read whole); the end of the text when it never closes.
size_t tag_end(std::string_view xml, size_t at) {
  char quote = 0;
  for (size_t i = at; i < xml.size(); ++i) {
    const char c = xml[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return i + 1;
    }
  }
  return xml.size();
}

// One element tag: where its "<" stands, just past its ">", whether it is an
// end tag and whether it names a script element.
struct Tag {
  size_t open = 0;
  size_t end = 0;
  bool closing = false;
  bool script = false;
};

// The first element tag at or after `from`, comments, CDATA sections and
// processing instructions passed over; none when no tag is left.
std::optional<Tag> next_tag(std::string_view xml, size_t from) {
  size_t i = from;
  while (i < xml.size()) {
    const size_t open = xml.find('<', i);
    if (open == std::string_view::npos) break;
    if (size_t skipped = skip_special(xml, open); skipped != std::string_view::npos) {
      i = skipped;
      continue;
    }
    const bool closing = open + 1 < xml.size() && xml[open + 1] == '/';
    return Tag{open, tag_end(xml, open), closing, is_script_name(tag_name(xml, open + (closing ? 2 : 1)))};
  }
  return std::nullopt;
}

bool self_closing(std::string_view xml, const Tag& tag) { return tag.end >= 2 && xml[tag.end - 2] == '/'; }

// Just past the end tag that closes the script element whose start tag
// ended at `at` (nested script elements counted).
size_t script_end(std::string_view xml, size_t at) {
  int depth = 1;
  for (auto tag = next_tag(xml, at); tag; tag = next_tag(xml, tag->end)) {
    if (!tag->script) continue;
    if (tag->closing) {
      if (--depth == 0) return tag->end;
    } else if (!self_closing(xml, *tag)) {
      ++depth;
    }
  }
  return xml.size();
}

// The streams of the XFA entry; undecodable ones too.
std::vector<QPDFObjectHandle> xfa_streams(QPDF& qpdf) {
  QPDFObjectHandle form = qpdf.getTrailer().getKey("/Root").getKey("/AcroForm");
  if (!form.isDictionary()) return {};
  QPDFObjectHandle xfa = form.getKey("/XFA");
  if (xfa.isStream()) return {xfa};
  std::vector<QPDFObjectHandle> streams;
  if (xfa.isArray()) {
    for (auto& item : xfa.aitems()) {
      if (item.isStream()) streams.push_back(item);
    }
  }
  return streams;
}

std::string_view as_text(const Bytes& bytes) { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }

}  // namespace

ScriptElements find_script_elements(std::string_view xml) {
  ScriptElements out;
  size_t copied = 0;
  for (auto tag = next_tag(xml, 0); tag;) {
    if (tag->closing || !tag->script) {
      tag = next_tag(xml, tag->end);
      continue;
    }
    const size_t element_end = self_closing(xml, *tag) ? tag->end : script_end(xml, tag->end);
    out.without.append(xml.substr(copied, tag->open - copied));
    copied = element_end;
    ++out.count;
    tag = next_tag(xml, element_end);
  }
  out.without.append(xml.substr(copied));
  return out;
}

uint32_t count_xfa_scripts(QPDF& qpdf) {
  uint32_t count = 0;
  for (QPDFObjectHandle& stream : xfa_streams(qpdf)) {
    count += find_script_elements(as_text(decoded_stream_content(stream))).count;
  }
  return count;
}

void remove_xfa_scripts(QPDF& qpdf) {
  for (QPDFObjectHandle& stream : xfa_streams(qpdf)) {
    ScriptElements found = find_script_elements(as_text(decoded_stream_content(stream)));
    if (found.count == 0) continue;
    set_stream_data(stream, std::span(reinterpret_cast<const uint8_t*>(found.without.data()), found.without.size()));
  }
}
