#pragma once
// A PDF loaded at the object level (qpdf): objects by object id, the
// trailer, the version, and the encryption it was loaded with, which the
// saves apply again. It owns the bytes it was parsed from (qpdf reads stream
// data from them lazily) and belongs to the one thread that loaded it.
//
// Loading and saving, in two pairs that differ in their error codes:
// page-structure rewrites use load_for_rewrite / save_after_rewrite
// ("PDF_REWRITE_FAILED"), forms and annotations load_for_edit /
// save_after_edit ("PDF_PARSE_FAILED" / "SAVE_FAILED").
//
// What a save guarantees (see object_writer.h for how):
// - encryption is written back as loaded: same security handler, revision,
//   permissions, key and passwords (qpdf 11.3 writes a revision-4 document
//   that used RC4 back with AES-128, same key and passwords);
// - object numbers are kept, and new objects have numbers above the old
//   highest; every written object has generation 0. Where keeping them
//   would cost far more than the objects themselves (numbers far above the
//   object count), the objects beyond the kept range are renumbered and
//   listed in written_numbers();
// - objects no longer reachable from the trailer are written as null, so
//   their content is gone while their numbers stay taken;
// - stream data is written as stored, never decoded or recompressed.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <qpdf/QPDF.hh>

#include "lib/bytes.h"
#include "lib/command_error.h"

// Objects a save wrote under another number than their own: old id to the
// object number in the written file (generation 0).
using WrittenNumbers = std::map<QPDFObjGen, int>;

// The id an object has in the written file.
QPDFObjGen written_id(const WrittenNumbers& moved, QPDFObjGen id);

class ObjectDocument {
 public:
  // warnings: how many the reader gave while loading.
  ObjectDocument(SharedBytes bytes, std::unique_ptr<QPDF> qpdf, size_t warnings = 0);
  ObjectDocument(ObjectDocument&&) noexcept = default;
  ObjectDocument& operator=(ObjectDocument&&) noexcept = default;
  ObjectDocument(const ObjectDocument&) = delete;
  ObjectDocument& operator=(const ObjectDocument&) = delete;

  // The object-level document. A view shared by load_object_view is
  // read-only by contract: callers read through it and never change it.
  QPDF& qpdf() const { return *qpdf_; }

  // The bytes it was parsed from.
  const SharedBytes& bytes() const { return bytes_; }

  // Whether the reader warned while reading it (it repaired something: a
  // cross-reference table it had to rebuild, an object it could not read).
  bool read_with_warnings() const { return warnings_ > 0 || qpdf_->anyWarnings(); }

  // Filled by each save; shared, so that a caller can keep it past a save
  // that consumes the document.
  const std::shared_ptr<WrittenNumbers>& written_numbers() const { return written_numbers_; }

 private:
  SharedBytes bytes_;  // declared first: outlives qpdf_
  std::unique_ptr<QPDF> qpdf_;
  std::shared_ptr<WrittenNumbers> written_numbers_ = std::make_shared<WrittenNumbers>();
  size_t warnings_ = 0;
};

// Parses PDF bytes, decrypting with the password when one is given (a
// revision 2-4 document whose password was set in PDFDocEncoding also opens
// with the same text in UTF-8). Every object is resolved at once, those in
// object streams included. Damaged files are repaired as far as the reader
// can; what it cannot read is "PDF_REWRITE_FAILED" with the reader's text,
// as is a stream that decodes beyond kMaxDecodedStreamBytes.
Result<ObjectDocument> load_for_rewrite(SharedBytes bytes, const std::optional<std::string>& password);

// The same with "PDF_PARSE_FAILED".
Result<ObjectDocument> load_for_edit(SharedBytes bytes, const std::optional<std::string>& password);

// For reading a few objects (one page's content, say) without the cost of
// resolving every object: objects are read when first used, so a damaged
// one may only then fail (qpdf throws; read inside object_layer_call). Not
// to be saved. Errors as load_for_edit.
Result<ObjectDocument> load_for_reading(SharedBytes bytes, const std::optional<std::string>& password);

// For an edit written as an update appended to the bytes
// (appended_update.h): objects are read when first used, as
// load_for_reading; errors as load_for_rewrite.
Result<ObjectDocument> load_for_update(SharedBytes bytes, const std::optional<std::string>& password);

// Writes the document back to bytes as described above. The document is
// changed by the save (unreachable objects nulled) and is not to be used
// afterwards. Errors: "PDF_REWRITE_FAILED" with the writer's text.
Result<SharedBytes> save_after_rewrite(ObjectDocument& document);

// The same, consuming the document; errors are "SAVE_FAILED".
Result<SharedBytes> save_after_edit(ObjectDocument document);

// A new empty document (a catalog and an empty page tree) whose header
// version is 1.7.
ObjectDocument new_pdf_document();
