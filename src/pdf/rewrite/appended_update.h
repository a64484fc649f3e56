#pragma once
// An edit of a document loaded at the object level, written as an update
// appended to the bytes it was loaded from (an incremental update): those
// bytes unchanged, then the objects the edit changed or made, a
// cross-reference section for them and a trailer pointing back to the
// section before. The work and the memory grow with what the edit wrote, not
// with the document (a whole save, object_document.h, resolves and writes
// every object). qpdf writes only whole files, so the update's sections are
// written here; the objects' own text is qpdf's (name_spelling.h).
//
// What it does not do that a whole save does: objects the edit left
// unreachable stay where they were in the bytes before (readers never reach
// them, and PDFium's save, which writes the user's file, leaves them out),
// and nothing is encrypted, so that an encrypted document is saved whole.
// Object numbers are kept; new objects keep the numbers qpdf gave them.

#include <span>
#include <vector>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include "lib/bytes.h"
#include "lib/command_error.h"
#include "pdf/rewrite/object_document.h"

// Whether document can be written so: it is not encrypted, the reader gave
// no warning while reading it (so its cross-reference sections are what it
// read), and its bytes end with "startxref" naming a cross-reference table
// or stream. Call it inside object_layer_call.
bool can_append_update(const ObjectDocument& document);

// What an edit changes in place, recorded before it runs: the text of the
// objects it may change (watched); objects numbered above highest_number
// are made by the edit. (qpdf 11.3 resolves every object of a document when
// it counts them, so the caller knows the number.)
class UpdatedObjects {
 public:
  UpdatedObjects(std::span<const QPDFObjectHandle> watched, int highest_number);

  // The watched objects whose text the edit changed, and the objects made
  // since that those reach through objects made since, ascending by id.
  // Objects the edit made and left unused are not among them. Call it
  // inside object_layer_call.
  std::vector<QPDFObjectHandle> changed(QPDF& qpdf) const;

 private:
  struct Watched {
    QPDFObjectHandle object;
    std::string text;
  };
  std::vector<Watched> watched_;
  int highest_number_ = 0;
};

// The bytes document was loaded from, followed by objects (indirect, each
// written under its own id, from whichever document holds it; streams with
// their data as stored) and a cross-reference section of the same kind as
// the last one of the bytes, whose trailer holds the entries of document's
// trailer besides its own "/Size" and "/Prev". Call can_append_update
// first. Errors: "PDF_REWRITE_FAILED".
Result<SharedBytes> append_update(const ObjectDocument& document, std::span<const QPDFObjectHandle> objects);

// A PDF file of objects alone, each under its own id (numbers may skip),
// with a cross-reference table and trailer (a dictionary; its "/Size" is
// set). Errors: "PDF_REWRITE_FAILED".
Result<SharedBytes> file_of_objects(std::span<const QPDFObjectHandle> objects, QPDFObjectHandle trailer);
