/*
 * Collects PDF objects in a vector and writes them out as one file in memory. An object's number
 * is its index plus one, so a number from reserve can be used in references before the object has
 * its value. finish notes where each object starts while appending it, and builds the
 * cross-reference table from those offsets.
 */
#include "pdf/convert/topdf/pdf_serializer.h"

#include <cstdio>

namespace {

void append(Bytes& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }

}  // namespace

uint32_t PdfSerializer::reserve() {
  objects_.emplace_back();
  return static_cast<uint32_t>(objects_.size());
}

void PdfSerializer::set_object(uint32_t number, std::string value) {
  // at() throws for a number that was never reserved; 0 is caught too, since number - 1 wraps to a
  // huge index.
  objects_.at(number - 1) = Object{std::move(value), nullptr};
}

void PdfSerializer::set_stream(uint32_t number, std::string entries, SharedData data) {
  objects_.at(number - 1) = Object{std::move(entries), std::move(data)};
}

Bytes PdfSerializer::finish(uint32_t root, uint32_t info) const {
  // Only an estimate to avoid regrowing the buffer; the output stays right if it is too low.
  size_t total = 1024;
  for (const Object& object : objects_) total += object.value.size() + 64 + (object.data ? object.data->size() : 0);
  Bytes out;
  out.reserve(total);
  // The comment of high bytes marks the file as binary for transfer tools.
  append(out, "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n");
  std::vector<size_t> offsets;
  offsets.reserve(objects_.size());
  for (size_t i = 0; i < objects_.size(); ++i) {
    const Object& object = objects_[i];
    // The offset must be taken before the object's first byte is appended.
    offsets.push_back(out.size());
    append(out, std::to_string(i + 1) + " 0 obj\n");
    if (object.data) {
      append(out, "<< " + object.value + (object.value.empty() ? "" : " ") + "/Length " +
                      std::to_string(object.data->size()) + " >>\nstream\n");
      out.insert(out.end(), object.data->begin(), object.data->end());
      append(out, "\nendstream\nendobj\n");
    } else {
      append(out, object.value + "\nendobj\n");
    }
  }
  const size_t xref = out.size();
  append(out, "xref\n0 " + std::to_string(objects_.size() + 1) + "\n0000000000 65535 f \n");
  char entry[24];
  for (size_t offset : offsets) {
    // The format requires entries of exactly 20 bytes, hence the blank before the line feed. The
    // header takes 15 bytes, so object 1 gives "0000000015 00000 n ".
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
    append(out, entry);
  }
  append(out, "trailer\n<< /Size " + std::to_string(objects_.size() + 1) + " /Root " + std::to_string(root) +
                  " 0 R /Info " + std::to_string(info) + " 0 R >>\nstartxref\n" + std::to_string(xref) +
                  "\n%%EOF\n");
  return out;
}
