#pragma once
// Names as a PDF file spells them. Every byte outside 33..126, "#" itself and
// the delimiters ( ) < > [ ] { } / % are written as "#" and two hexadecimal
// digits, so that the name reads back as the same bytes.
//
// qpdf 11.3 writes a "#" of a name as it is: /#23Accepted (the bytes
// "#Accepted") would come out as /#Accepted, which every reader takes for the
// byte 0xAC followed by "cepted", and /#2300zv as /#00zv, a zero byte. It
// keeps a "#" that stood in the file without two hexadecimal digits after it
// as a zero byte, and writes that back as a bare "#". Every object the program
// writes through qpdf therefore goes through this spelling first: the writer
// passes a spelled name through unchanged, since it holds nothing but the
// characters qpdf writes as they are and "#".

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

// The spelling of a name as qpdf holds it (with its leading "/"): a zero
// byte (a bare "#" in the file it was read from) is written as a bare "#"
// again, as that file had it.
std::string name_spelling(std::string_view name);

// The object's text as a PDF file writes it (qpdf's unparse, names spelled
// as above); for operands of content the program writes itself.
std::string written_object_text(QPDFObjectHandle object);

// While it lives, every name of the document (dictionary keys included) that
// qpdf's writer would write wrong holds its spelling instead; they are put
// back when it ends. Every QPDFWriter run happens inside one. Nothing is
// changed when the writer spells "#" itself (a later qpdf).
class NamesSpelledForWriting {
 public:
  explicit NamesSpelledForWriting(QPDF& qpdf);
  ~NamesSpelledForWriting();
  NamesSpelledForWriting(const NamesSpelledForWriting&) = delete;
  NamesSpelledForWriting& operator=(const NamesSpelledForWriting&) = delete;

 private:
  // One replaced dictionary entry or array item, with what it held.
  struct Replaced {
    QPDFObjectHandle container;
    std::string original_key;  // empty for an array item
    std::string written_key;
    int index = 0;
    QPDFObjectHandle original;
  };
  void spell_in(QPDFObjectHandle container);
  std::vector<Replaced> replaced_;
};
