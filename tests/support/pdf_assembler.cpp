/*
 * Writes PDF syntax directly, so tests decide object numbers, gaps and cross-reference form.
 * assemble_pdf and append_update both go through write_section, which appends the objects while
 * recording where each one starts, then writes the cross-reference data from those records.
 * Offsets are the length of the output so far, so the string passed in has to hold the whole file
 * from its first byte.
 */
#include "support/pdf_assembler.h"

#include <zlib.h>

#include <algorithm>
#include <map>
#include <stdexcept>

namespace {

struct XrefEntry {
  int type = 1;  // 0 free, 1 at an offset, 2 in an object stream
  // For type 1 these are the byte offset and the generation; for type 2 the object stream's number
  // and the position within it; for type 0 field3 is the generation.
  long long field2 = 0;
  int field3 = 0;
};

std::string object_text(int number, int generation, const std::string& body,
                        const std::optional<std::string>& stream) {
  std::string out = std::to_string(number) + " " + std::to_string(generation) + " obj\n";
  if (stream) {
    std::string dict = body;
    // The last ">>" closes the outer dictionary, so nested dictionaries before it stay intact. A
    // stream body without ">>" makes insert throw.
    const size_t close = dict.rfind(">>");
    dict.insert(close, " /Length " + std::to_string(stream->size()) + " ");
    out += dict + "\nstream\n" + *stream + "\nendstream";
  } else {
    out += body;
  }
  return out + "\nendobj\n";
}

std::string be_bytes(long long value, int width) {
  std::string out(static_cast<size_t>(width), '\0');
  // Fills from the last byte backwards, most significant byte first: 258 in two bytes gives 01 02.
  // Bits beyond the width are dropped.
  for (int i = width - 1; i >= 0; --i, value >>= 8) out[static_cast<size_t>(i)] = static_cast<char>(value & 0xFF);
  return out;
}

// Writes one section (objects and its cross-reference data) onto out.
void write_section(std::string& out, const std::vector<AssembledObject>& objects,
                   const std::vector<std::pair<int, int>>& freed, const AssembleOptions& options,
                   std::optional<long long> previous) {
  std::map<int, XrefEntry> entries;
  std::map<int, std::vector<const AssembledObject*>> streams;
  int highest = 0;
  for (const auto& object : objects) {
    // Object stream numbers count too, since a stream made below takes up a number that no listed
    // object may carry.
    highest = std::max({highest, object.number, object.object_stream});
    if (object.object_stream) {
      streams[object.object_stream].push_back(&object);
      continue;
    }
    // The offset has to be taken before the object's text is appended.
    entries[object.number] = {1, static_cast<long long>(out.size()), object.generation};
    out += object_text(object.number, object.generation, object.body, object.stream);
  }
  for (const auto& [stream_number, members] : streams) {
    // The first loop has recorded all directly stored objects by now, so an entry here means the
    // caller listed the stream; only the members' places are still to be noted.
    if (entries.contains(stream_number)) {  // given by the caller
      for (size_t i = 0; i < members.size(); ++i) entries[members[i]->number] = {2, stream_number, static_cast<int>(i)};
      continue;
    }
    std::string header, bodies;
    for (size_t i = 0; i < members.size(); ++i) {
      // The header pairs each number with its offset after the header. Object 5 with body "<< >>"
      // followed by object 7 gives "5 0 7 6 ", because the first body and its line break take 6
      // bytes; /First is then 8.
      header += std::to_string(members[i]->number) + " " + std::to_string(bodies.size()) + " ";
      bodies += members[i]->body + "\n";
      entries[members[i]->number] = {2, stream_number, static_cast<int>(i)};
    }
    std::string data = header + bodies;
    std::string dict = "<< /Type /ObjStm /N " + std::to_string(members.size()) + " /First " +
                       std::to_string(header.size());
    if (options.compress_object_streams) {
      data = deflate_bytes(data);
      dict += " /Filter /FlateDecode";
    }
    entries[stream_number] = {1, static_cast<long long>(out.size()), 0};
    out += object_text(stream_number, 0, dict + " >>", data);
  }
  for (const auto& [number, generation] : freed) {
    // A freed number records the next generation to use, and replaces any entry the same number
    // got above.
    entries[number] = {0, 0, generation + 1};
    highest = std::max(highest, number);
  }
  // Object 0 heads the list of free objects and is written only in a file's first section.
  if (!previous) entries[0] = {0, 0, 65535};

  const long long xref_offset = static_cast<long long>(out.size());
  const std::string prev = previous ? " /Prev " + std::to_string(*previous) : "";
  if (!options.xref_stream) {
    out += "xref\n";
    for (const auto& [number, entry] : entries) {
      char line[40];
      // Table entries have a fixed length of 20 bytes, which the space before the line break
      // completes.
      std::snprintf(line, sizeof line, "%010lld %05d %c \n", entry.type == 0 ? 0LL : entry.field2,
                    entry.field3, entry.type == 0 ? 'f' : 'n');
      // Each entry forms a subsection of its own, so gaps in the numbering need no special
      // handling.
      out += std::to_string(number) + " 1\n" + line;
    }
    const int size = options.size ? options.size : highest + 1;
    out += "trailer\n<< /Size " + std::to_string(size) + prev + " " + options.trailer + " >>\n";
  } else {
    // highest covers only this section's objects, so an update has to pass the base's size in
    // options.size to get a number past all earlier ones.
    const int xref_number = std::max(highest + 1, options.size);
    // The cross-reference stream lists itself, so its entry has to be there before the data is
    // built.
    entries[xref_number] = {1, xref_offset, 0};
    std::string data, index;
    for (const auto& [number, entry] : entries) {
      index += std::to_string(number) + " 1 ";
      // Seven bytes per entry, matching /W [1 4 2] below.
      data += be_bytes(entry.type, 1) + be_bytes(entry.field2, 4) + be_bytes(entry.field3, 2);
    }
    out += object_text(xref_number, 0,
                       "<< /Type /XRef /Size " + std::to_string(xref_number + 1) + " /W [1 4 2] /Index [" + index +
                           "]" + prev + " " + options.trailer + " >>",
                       data);
  }
  out += "startxref\n" + std::to_string(xref_offset) + "\n%%EOF\n";
}

}  // namespace

std::string deflate_bytes(const std::string& data) {
  // compressBound gives the worst case; compress2 then sets size to the length actually used, and
  // the string is cut to it.
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                static_cast<uLong>(data.size()), 9) != Z_OK) {
    throw std::runtime_error("deflate failed");
  }
  out.resize(size);
  return out;
}

std::string assemble_pdf(const std::vector<AssembledObject>& objects, const AssembleOptions& options) {
  // The comment line of bytes above 127 marks the file as binary for tools that guess the type.
  std::string out = options.header + "\n%\xE2\xE3\xCF\xD3\n";
  write_section(out, objects, {}, options, std::nullopt);
  return out;
}

std::string append_update(const std::string& base, const std::vector<AssembledObject>& objects,
                          const std::vector<std::pair<int, int>>& freed, const AssembleOptions& options) {
  // The last startxref belongs to the newest section, so /Prev chains the update to it.
  const size_t at = base.rfind("startxref");
  if (at == std::string::npos) throw std::runtime_error("base has no startxref");
  // Skips the 9 characters of "startxref"; stoll passes over the line break and stops after the
  // digits.
  const long long previous = std::stoll(base.substr(at + 9));
  std::string out = base;
  write_section(out, objects, freed, options, previous);
  return out;
}
