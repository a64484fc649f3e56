#pragma once
// Writes a new PDF file object by object: numbered objects given as text,
// streams with their data kept as they are, then the cross-reference table
// and the trailer. For documents built from scratch (PDFs made from images),
// where every object, its number and its bytes are known up front.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "lib/bytes.h"

using SharedData = std::shared_ptr<const Bytes>;

class PdfSerializer {
 public:
  // The next free object number (the first is 1).
  uint32_t reserve();
  // Sets a reserved object to a value written as it is ("<< ... >>").
  void set_object(uint32_t number, std::string value);
  // Sets a reserved object to a stream: entries are the dictionary's
  // entries without "/Length", which is added; the data is written unchanged.
  void set_stream(uint32_t number, std::string entries, SharedData data);
  // Header "%PDF-1.7", every object in number order, the cross-reference
  // table and a trailer with /Root and /Info. Every reserved number must
  // have been set.
  Bytes finish(uint32_t root, uint32_t info) const;

 private:
  struct Object {
    std::string value;  // a whole value, or a stream's dictionary entries
    SharedData data;    // set for streams
  };
  std::vector<Object> objects_;
};
