#pragma once
// Builds PDF files object by object, for fixtures that need a particular
// layout: chosen object numbers and generations, gaps, cross-reference
// tables or streams, object streams, incremental updates.

#include <optional>
#include <string>
#include <utility>
#include <vector>

struct AssembledObject {
  int number = 0;
  int generation = 0;
  // The object's text; for a stream, its dictionary without "/Length".
  std::string body;
  // The stored data of a stream object.
  std::optional<std::string> stream;
  // When not 0, the object is stored in the object stream of that number
  // (the object must be generation 0 and no stream). The assembler makes the
  // object stream, unless the objects list it themselves: then that stream
  // is written as given and the members count as stored in it in the order
  // in which they are listed.
  int object_stream = 0;
};

struct AssembleOptions {
  // A cross-reference stream (uncompressed) instead of a table.
  bool xref_stream = false;
  // Flate-compress the object streams.
  bool compress_object_streams = true;
  // Trailer entries besides /Size and /Prev, such as "/Root 1 0 R".
  std::string trailer = "/Root 1 0 R";
  std::string header = "%PDF-1.7";
  // /Size of the section's trailer; 0 gives one more than its highest number.
  int size = 0;
};

std::string assemble_pdf(const std::vector<AssembledObject>& objects, const AssembleOptions& options = {});

// base with an incremental update appended: objects added or replacing
// earlier ones, and (number, generation) pairs marked free.
std::string append_update(const std::string& base, const std::vector<AssembledObject>& objects,
                          const std::vector<std::pair<int, int>>& freed, const AssembleOptions& options = {});

// Flate (zlib) compression of data.
std::string deflate_bytes(const std::string& data);
