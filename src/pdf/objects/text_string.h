#pragma once
// PDF text strings (titles, field values, annotation contents) to and from
// Unicode text held as UTF-8.

#include <string>
#include <string_view>

#include <qpdf/QPDFObjectHandle.hh>

// Reads the bytes of a PDF string: after FE FF, UTF-16 big-endian (an odd
// last byte is the high byte of a unit whose low byte is 0; an unpaired
// surrogate gives U+FFFD and the unit after a lone high surrogate starts the
// next character); after EF BB BF, UTF-8 (invalid sequences become U+FFFD);
// otherwise each byte is the Latin-1 character of the same code (so a
// little-endian FF FE mark is read as two characters).
std::string decode_text_string(std::string_view bytes);

// The text of a string object, as titles, values and contents are read:
// UTF-16 or UTF-8 after their marks (decode_text_string), otherwise
// PDFDocEncoding. Empty for anything but a string.
std::string string_object_text(QPDFObjectHandle value);

// A string object for text: its bytes as they are when every byte is ASCII,
// otherwise FE FF and the text in UTF-16 big-endian (characters beyond
// U+FFFF as surrogate pairs). qpdf chooses the written form by content, so
// the UTF-16 form is written in hexadecimal except when nearly every byte of
// it happens to be printable; both forms hold the same bytes.
QPDFObjectHandle pdf_text_string(std::string_view text);

// The bytes of pdf_text_string.
std::string encode_text_string(std::string_view text);
