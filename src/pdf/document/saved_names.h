#pragma once
// PDFium's save with every name spelled so that it reads as the file PDFium
// loaded had it.
//
// PDFium holds a name as the bytes it decoded and spells them again when it
// saves, which loses two things:
// - the control bytes 0x01-0x08, 0x0B, 0x0E-0x1F and 0x7F are written raw,
//   where other readers end the name or refuse the token (qpdf inserts keys
//   of its own, so dictionaries lose entries);
// - a "#" not followed by two hexadecimal digits is decoded as if it were:
//   the two characters after it give a byte, a character that is not a
//   hexadecimal digit counting 0 (/Fa#4z is held as "Fa@", /Nx#zz as "Nx",
//   a zero byte; /Som#ething as "Som", 0xE0, "hing"). Content streams are
//   saved as they were, so a resource saved under the decoded name no longer
//   matches the name the content gives for every other reader.
// Both are mended on the saved bytes: every byte of a name outside 33..126
// is spelled "#xx", and a name PDFium read from a spelling with such a "#"
// is written with that spelling again, unless the file held another
// spelling PDFium reads as the same bytes (then nothing tells which was
// meant, and PDFium's spelling stays).

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "lib/bytes.h"

// The bytes PDFium takes a name token (without its "/") for.
std::string pdfium_name_reading(std::string_view spelled);

// What the names of the file PDFium loaded need when PDFium saves it.
class SourceNames {
 public:
  // False when PDFium's save spells every name right.
  bool need_respelling() const { return raw_bytes_ || !spellings_.empty(); }
  // The file's spelling ("/" included) of a name that PDFium read otherwise
  // than the standard does, by what PDFium read; none for other names.
  const std::string* spelling_of(const std::string& reading) const;

 private:
  friend SourceNames read_source_names(std::string_view file);
  std::unordered_map<std::string, std::string> spellings_;
  // Some name reads as bytes PDFium writes raw.
  bool raw_bytes_ = false;
};

// Every name token of the file (object streams included, unless the file is
// encrypted). A file of one hundred thousand objects takes some tens of
// milliseconds.
SourceNames read_source_names(std::string_view file);

// saved (PDFium's full save of the file names were read from: one
// cross-reference table, every object written by PDFium) with its names
// spelled as above and its cross-reference offsets moved to match; saved
// itself when no name needs it or the bytes do not read as PDFium writes
// them.
Bytes respell_saved_names(Bytes saved, const SourceNames& names);
