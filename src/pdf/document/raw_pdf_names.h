#pragma once
// The name tokens of a PDF file read as bytes, without an object parser:
// everything outside strings, comments and stream data is cut into tokens
// the way a PDF reader cuts them, and each name token ("/" and the bytes up
// to the next white space or delimiter; control bytes belong to the name) is
// handed on with its place. A damaged file gives the tokens it holds.
//
// Stream data is passed over: by the stream dictionary's "/Length" when it
// is a number and "endstream" follows the data it measures, otherwise up to
// the next "endstream" (the end of the file when there is none). Object
// streams ("/Type /ObjStm") compressed with FlateDecode alone are inflated
// (up to kMaxObjectStreamBytes each) and their names handed on too, with
// places in the inflated bytes, when the caller asks for them.

#include <cstddef>
#include <functional>
#include <string_view>

// Inflated object streams beyond this are passed over.
inline constexpr size_t kMaxObjectStreamBytes = 64u << 20;

// A name token: its place in the bytes being scanned (start at the "/",
// end after its last byte) and the bytes themselves.
struct RawName {
  size_t start = 0;
  size_t end = 0;
  // Whether it lies in inflated object stream data rather than in the file.
  bool in_object_stream = false;
  std::string_view text;
};

// Calls on_name for every name token of file, in file order (those of an
// object stream where the stream stands). Object streams are read when
// read_object_streams is set and the bytes "/Encrypt" occur nowhere in the
// file (the data of an encrypted file's streams is encrypted).
void scan_raw_pdf_names(std::string_view file, bool read_object_streams,
                        const std::function<void(const RawName&)>& on_name);
