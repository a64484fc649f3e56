/*
 * Builds PDF bytes around a set of indirect objects, either added after the bytes of a loaded
 * document or as a small file of their own. An UpdatedObjects made before an edit keeps the text
 * of the watched objects; asked afterwards, it yields the list that append_update takes. Both
 * writers go through write_objects, which fills a map from object number to offset and generation,
 * and the cross-reference section is built from that map. Offsets count from the start of the
 * finished file, so they hold only while text is appended in the order in which they were
 * measured.
 */
#include "pdf/rewrite/appended_update.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include <qpdf/Buffer.hh>

#include "pdf/rewrite/name_spelling.h"
#include "pdf/rewrite/object_layer_call.h"

namespace {

constexpr std::string_view kStartXref = "startxref";
// A file's last "startxref" stands within its last bytes.
constexpr size_t kTailSearched = 4096;
// How far past an object's start "/XRef" is looked for.
constexpr size_t kXrefDictionarySearched = 65536;
// A loop of direct objects made by code ends here.
constexpr int kMaxNesting = 500;

// Trailer entries that belong to one cross-reference section, or that this
// writer sets itself.
constexpr std::array<std::string_view, 15> kSectionKeys = {
    "/Prev", "/Size", "/XRefStm", "/Type", "/W", "/Index", "/Length", "/Filter", "/DecodeParms",
    "/F", "/FFilter", "/FDecodeParms", "/DL", "/Encrypt", "/Linearized"};

// offset counts from the start of the file. stream decides which kind of section append_update
// writes, so that the new one matches the one it points back to.
struct LastSection {
  size_t offset = 0;
  bool stream = false;
};

bool is_white(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads the digits at text[at], moving at past them.
std::optional<size_t> read_number(std::string_view text, size_t& at) {
  // At most 15 digits are accepted, which cannot overflow a 64-bit size_t. A 16th digit makes the
  // result empty, as does having no digit, but at has moved past the digits read by then.
  size_t value = 0, digits = 0;
  for (; at < text.size() && is_digit(text[at]) && digits < 16; ++at, ++digits) {
    value = value * 10 + static_cast<size_t>(text[at] - '0');
  }
  if (digits == 0 || digits == 16) return std::nullopt;
  return value;
}

void skip_white(std::string_view text, size_t& at) {
  while (at < text.size() && is_white(text[at])) ++at;
}

// Whether text at offset starts "N G obj" and the object's dictionary is a
// cross-reference stream's.
bool holds_xref_stream(std::string_view text, size_t at) {
  if (!read_number(text, at)) return false;
  skip_white(text, at);
  if (!read_number(text, at)) return false;
  skip_white(text, at);
  if (text.substr(at, 3) != "obj") return false;
  // The search ends at the first "stream", so stream data is not mistaken for the dictionary;
  // without that word the whole searched stretch counts.
  std::string_view dictionary = text.substr(at, kXrefDictionarySearched);
  dictionary = dictionary.substr(0, dictionary.find("stream"));
  const size_t type = dictionary.find("/XRef");
  if (type == std::string_view::npos) return false;
  // The name has to end after "/XRef": "/XRef/Size" passes, while "/XRefStm" is refused because of
  // the "S".
  const size_t after = type + 5;
  return after == dictionary.size() || !std::isalnum(static_cast<unsigned char>(dictionary[after]));
}

// Where the last cross-reference section of text starts, as its last
// "startxref" says, and whether it is a stream.
std::optional<LastSection> last_section(std::string_view text) {
  // Searched from the back, because a file that was updated before holds one "startxref" for each
  // section and the last one is in force.
  const size_t found = text.rfind(kStartXref);
  if (found == std::string_view::npos || text.size() - found > kTailSearched) return std::nullopt;
  size_t at = found + kStartXref.size();
  skip_white(text, at);
  auto offset = read_number(text, at);
  // The offset comes from the file and may point anywhere; it has to lie inside text before substr
  // uses it, as substr throws for a position past the end.
  if (!offset || *offset >= text.size()) return std::nullopt;
  if (text.substr(*offset, 4) == "xref") return LastSection{*offset, false};
  if (holds_xref_stream(text, *offset)) return LastSection{*offset, true};
  return std::nullopt;
}

std::string_view as_text(const SharedBytes& bytes) {
  return {reinterpret_cast<const char*>(bytes->data()), bytes->size()};
}

// The object's text as a file writes it after "N G obj", streams with their
// data as stored.
std::string object_text(QPDFObjectHandle object) {
  // The shallow copy is a direct object, so the value itself is written, while indirect objects
  // inside it stay references.
  if (!object.isStream()) return written_object_text(object.shallowCopy());
  std::shared_ptr<Buffer> data = object.getRawStreamData();
  // Copied so that setting "/Length" leaves the document's own dictionary alone. The data is the
  // raw, still encoded form, so the filter entries stay true and the length is that of the encoded
  // bytes.
  QPDFObjectHandle dictionary = object.getDict().shallowCopy();
  dictionary.replaceKey("/Length", QPDFObjectHandle::newInteger(static_cast<long long>(data->getSize())));
  std::string text = written_object_text(dictionary);
  text += "\nstream\n";
  text.append(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
  text += "\nendstream";
  return text;
}

// Consecutive object numbers: first, count.
std::vector<std::pair<int, int>> number_runs(const std::map<int, std::pair<size_t, int>>& entries) {
  std::vector<std::pair<int, int>> runs;
  for (const auto& [number, entry] : entries) {
    if (!runs.empty() && runs.back().first + runs.back().second == number) {
      ++runs.back().second;
    } else {
      runs.emplace_back(number, 1);
    }
  }
  return runs;
}

void put_big_endian(std::string& out, size_t value, int width) {
  // Writes the highest byte first: value 300 at width 2 becomes the bytes 1 and 44.
  for (int shift = (width - 1) * 8; shift >= 0; shift -= 8) out.push_back(static_cast<char>((value >> shift) & 0xff));
}

// The fewest bytes that hold value, at least one: 0 takes 1, 65,535 takes 2 and 65,536 takes 3.
// The limit of 8 also keeps the shift below 64, where it would be undefined.
int bytes_for(size_t value) {
  int width = 1;
  while (width < 8 && (value >> (width * 8)) != 0) ++width;
  return width;
}

// The section's cross-reference table and trailer, from "xref" to "%%EOF";
// with_free_head, the entry of object 0 that a file's first table begins
// with.
std::string xref_table(const std::map<int, std::pair<size_t, int>>& entries, QPDFObjectHandle trailer,
                       size_t section_offset, bool with_free_head) {
  std::string out = "xref\n";
  if (with_free_head) out += "0 1\n0000000000 65535 f\r\n";
  // One subsection per run, since a table's entries carry no object numbers: a reader counts them
  // up from the run's first number.
  for (const auto& [first, count] : number_runs(entries)) {
    out += std::to_string(first) + " " + std::to_string(count) + "\n";
    for (auto entry = entries.find(first); entry != entries.end() && entry->first < first + count; ++entry) {
      char line[32];
      // Entries of a table have a fixed size of 20 bytes, line end included: 10 digits, a space, 5
      // digits, a space, "n" and two bytes of line end. Readers may compute an entry's position
      // from that, so the padding matters.
      std::snprintf(line, sizeof line, "%010zu %05d n\r\n", entry->second.first, entry->second.second);
      out += line;
    }
  }
  out += "trailer\n" + written_object_text(trailer) + "\nstartxref\n" + std::to_string(section_offset) + "\n%%EOF\n";
  return out;
}

// The section as a cross-reference stream (object number, one more than
// every other) and the end of the file.
std::string xref_stream(std::map<int, std::pair<size_t, int>> entries, QPDFObjectHandle trailer, int number,
                        size_t section_offset) {
  // The stream is an indirect object too and lists itself. entries is a by-value copy, so the
  // caller's map does not gain this number.
  entries[number] = {section_offset, 0};
  // The section follows the objects it lists, so its own offset is the largest and its width fits
  // the others.
  const int width = bytes_for(section_offset);
  std::string data;
  std::vector<QPDFObjectHandle> index;
  for (const auto& [first, count] : number_runs(entries)) {
    index.push_back(QPDFObjectHandle::newInteger(first));
    index.push_back(QPDFObjectHandle::newInteger(count));
  }
  // Rows follow the map's order, the same order in which "/Index" lists the runs. With a 3-byte
  // offset a row takes 6 bytes: type 1 (an object in use, not compressed), the offset, then the
  // generation in 2 bytes.
  for (const auto& [object, entry] : entries) {
    data.push_back(1);
    put_big_endian(data, entry.first, width);
    put_big_endian(data, static_cast<size_t>(entry.second), 2);
  }
  trailer.replaceKey("/Type", QPDFObjectHandle::newName("/XRef"));
  // Replaces the "/Size" that append_update set, because the stream takes that number for itself
  // and the size has to be one above it.
  trailer.replaceKey("/Size", QPDFObjectHandle::newInteger(number + 1));
  trailer.replaceKey("/Index", QPDFObjectHandle::newArray(index));
  trailer.replaceKey("/W", QPDFObjectHandle::newArray({QPDFObjectHandle::newInteger(1),
                                                        QPDFObjectHandle::newInteger(width),
                                                        QPDFObjectHandle::newInteger(2)}));
  trailer.replaceKey("/Length", QPDFObjectHandle::newInteger(static_cast<long long>(data.size())));
  return std::to_string(number) + " 0 obj\n" + written_object_text(trailer) + "\nstream\n" + data +
         "\nendstream\nendobj\nstartxref\n" + std::to_string(section_offset) + "\n%%EOF\n";
}

// Writes objects after start bytes of text into out, keeping where each
// begins; an error when one has no number of its own or comes twice.
Status write_objects(std::string& out, size_t start, std::span<const QPDFObjectHandle> objects,
                     std::map<int, std::pair<size_t, int>>& entries) {
  for (const QPDFObjectHandle& object : objects) {
    const QPDFObjGen id = object.getObjGen();
    // The map is keyed by number alone, so two generations of one number are refused as well.
    // Number 0 is excluded because it heads the list of free entries.
    if (!object.isIndirect() || id.getObj() <= 0 || entries.contains(id.getObj())) {
      return fail(error_with_message("PDF_REWRITE_FAILED", "an object to write has no number of its own"));
    }
    // Taken before the header is appended, so the offset points at the first digit of the object
    // number.
    entries[id.getObj()] = {start + out.size(), id.getGen()};
    out += std::to_string(id.getObj()) + " " + std::to_string(id.getGen()) + " obj\n";
    out += object_text(object);
    out += "\nendobj\n";
  }
  return {};
}

int highest_written(const std::map<int, std::pair<size_t, int>>& entries) {
  // The map is ordered, so its last key is the highest number; with nothing written the result is
  // 0 and the callers' size starts at 1.
  return entries.empty() ? 0 : entries.rbegin()->first;
}

// Calls found for every indirect object item refers to, looking through
// direct arrays and dictionaries (a stream's dictionary included).
template <class Found>
void each_reference(QPDFObjectHandle item, Found&& found, int depth = 0) {
  if (depth > kMaxNesting) return;
  // At depth 0 the item is the object being looked into, which is usually indirect itself; deeper
  // down an indirect object is reported and not entered. This keeps the walk inside one object,
  // and following references is left to the caller.
  if (depth > 0 && item.isIndirect()) {
    found(item);
    return;
  }
  if (item.isStream()) item = item.getDict();
  if (item.isArray()) {
    for (auto& element : item.aitems()) each_reference(element, found, depth + 1);
  } else if (item.isDictionary()) {
    for (auto& [key, value] : item.ditems()) each_reference(value, found, depth + 1);
  }
}

}  // namespace

bool can_append_update(const ObjectDocument& document) {
  // The null check on the bytes has to come before as_text, which dereferences them.
  if (document.qpdf().isEncrypted() || document.read_with_warnings() || !document.bytes()) return false;
  return last_section(as_text(document.bytes())).has_value();
}

UpdatedObjects::UpdatedObjects(std::span<const QPDFObjectHandle> watched, int highest_number)
    : highest_number_(highest_number) {
  for (const QPDFObjectHandle& object : watched) {
    // The text is stored besides the handle because the handle shares the live object: after the
    // edit it shows the new value, and only the text still tells the old one. Direct objects are
    // skipped, as they have no id to be written under.
    if (object.isIndirect()) watched_.push_back({object, object_text(object)});
  }
}

std::vector<QPDFObjectHandle> UpdatedObjects::changed(QPDF& qpdf) const {
  std::vector<QPDFObjectHandle> changed;
  std::set<QPDFObjGen> taken;
  for (const Watched& entry : watched_) {
    // Comparing text means that a value changed and then set back does not count as changed. taken
    // drops an object that was watched twice.
    if (object_text(entry.object) != entry.text && taken.insert(entry.object.getObjGen()).second) {
      changed.push_back(entry.object);
    }
  }
  // The objects made since, as far as the changed ones reach them.
  std::vector<QPDFObjectHandle> pending = changed;
  // Starts from the changed objects and puts each object found on the stack in turn. With a
  // highest number of 40, a changed object 12 that refers to 41, which refers to 42, brings in
  // both. References to 40 or below are not followed, and taken makes loops between new objects
  // end.
  while (!pending.empty()) {
    QPDFObjectHandle object = std::move(pending.back());
    pending.pop_back();
    each_reference(object, [&](QPDFObjectHandle reference) {
      if (reference.getObjectID() <= highest_number_ || !taken.insert(reference.getObjGen()).second) return;
      QPDFObjectHandle made = qpdf.getObject(reference.getObjGen());
      // A reference to an object that does not exist resolves to null in qpdf; there is nothing to
      // write for it.
      if (made.isNull()) return;
      changed.push_back(made);
      pending.push_back(made);
    });
  }
  std::sort(changed.begin(), changed.end(),
            [](QPDFObjectHandle& a, QPDFObjectHandle& b) { return a.getObjGen() < b.getObjGen(); });
  return changed;
}

Result<SharedBytes> append_update(const ObjectDocument& document, std::span<const QPDFObjectHandle> objects) {
  return object_layer_call("PDF_REWRITE_FAILED", [&]() -> Result<SharedBytes> {
    const SharedBytes& base = document.bytes();
    // Missing bytes become an empty view, in which last_section finds nothing, so this case ends
    // in the error below.
    const std::string_view base_text = base ? as_text(base) : std::string_view();
    const auto section = last_section(base_text);
    if (!section) {
      return fail(error_with_message("PDF_REWRITE_FAILED",
                                     "the document's bytes end without a cross-reference section to add to"));
    }
    QPDFObjectHandle trailer = document.qpdf().getTrailer();
    // The first object has to start on a line of its own. When 1,000 bytes end without a line end,
    // the added one takes offset 1,000 and the first object starts at 1,001.
    std::string update = base_text.ends_with('\n') || base_text.ends_with('\r') ? "" : "\n";
    std::map<int, std::pair<size_t, int>> entries;  // number: offset, generation
    if (auto written = write_objects(update, base_text.size(), objects, entries); !written) {
      return fail(std::move(written.error()));
    }
    int size = highest_written(entries) + 1;
    if (QPDFObjectHandle old_size = trailer.getKey("/Size"); old_size.isInteger()) {
      // Never below the old size, so numbers the earlier sections use stay covered: a document of
      // size 50 in which object 12 changed keeps 50. For a stream section this value is also the
      // stream's number, which is free because it exceeds the numbers in use.
      size = std::max(size, old_size.getIntValueAsInt());
    }
    // A new dictionary, so the loaded document's trailer is not changed by writing the update.
    QPDFObjectHandle written = QPDFObjectHandle::newDictionary();
    for (auto& [key, value] : trailer.ditems()) {
      if (std::ranges::find(kSectionKeys, key) == kSectionKeys.end()) written.replaceKey(key, value);
    }
    written.replaceKey("/Size", QPDFObjectHandle::newInteger(size));
    written.replaceKey("/Prev", QPDFObjectHandle::newInteger(static_cast<long long>(section->offset)));
    // Measured after the last object and before the section is appended: this is the offset that
    // "startxref" will name.
    const size_t section_offset = base_text.size() + update.size();
    update += section->stream ? xref_stream(entries, written, size, section_offset)
                              : xref_table(entries, written, section_offset, false);

    auto bytes = std::make_shared<ByteBuffer>(base_text.size() + update.size());
    if (!base_text.empty()) std::memcpy(bytes->data(), base_text.data(), base_text.size());
    std::memcpy(bytes->data() + base_text.size(), update.data(), update.size());
    return SharedBytes(std::move(bytes));
  });
}

Result<SharedBytes> file_of_objects(std::span<const QPDFObjectHandle> objects, QPDFObjectHandle trailer) {
  return object_layer_call("PDF_REWRITE_FAILED", [&]() -> Result<SharedBytes> {
    // The comment of four bytes above 127 is the PDF convention that tells transfer programs to
    // treat the file as binary.
    std::string file = "%PDF-1.7\n%\xe2\xe3\xcf\xd3\n";
    std::map<int, std::pair<size_t, int>> entries;
    if (auto written = write_objects(file, 0, objects, entries); !written) return fail(std::move(written.error()));
    // The handle shares its dictionary, so the caller's trailer gets this "/Size" too. Objects 2
    // and 5 give 6, and the numbers between them have no entry.
    trailer.replaceKey("/Size", QPDFObjectHandle::newInteger(highest_written(entries) + 1));
    // file.size() is read before the append, so it is the offset at which "xref" will stand.
    file += xref_table(entries, trailer, file.size(), true);
    auto bytes = std::make_shared<ByteBuffer>(
        ByteBuffer::copy_of({reinterpret_cast<const uint8_t*>(file.data()), file.size()}));
    return SharedBytes(std::move(bytes));
  });
}
