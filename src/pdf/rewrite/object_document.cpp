/*
 * Turns PDF bytes into an ObjectDocument and hands documents to the writer that makes bytes of
 * them again. The four loaders differ only in error code and in whether every object is resolved
 * at once; they share load_object_document, which runs parse inside object_layer_call and checks
 * the decode limit. parse takes its reader from quiet_reader, which does the process-wide setup
 * first. A new document is made by parsing a small generated file, so it is set up like a loaded
 * one.
 */
#include "pdf/rewrite/object_document.h"

#include <mutex>

#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFLogger.hh>
#include <qpdf/QUtil.hh>

#include "pdf/rewrite/object_layer_call.h"
#include "pdf/rewrite/object_writer.h"
#include "pdf/rewrite/stream_decoders.h"

namespace {

// Once per process, before qpdf is first used: the bounded decoders, and
// qpdf's default logger silenced (qpdf writes there what it cannot attach
// to a document).
void prepare_qpdf() {
  static std::once_flag once;
  std::call_once(once, [] {
    install_capped_stream_decoders();
    auto logger = QPDFLogger::defaultLogger();
    logger->setInfo(logger->discard());
    logger->setWarn(logger->discard());
    logger->setError(logger->discard());
  });
}

// A reader that keeps its warnings to itself: nothing of qpdf's reaches
// stdout or stderr.
std::unique_ptr<QPDF> quiet_reader() {
  prepare_qpdf();
  auto qpdf = std::make_unique<QPDF>();
  auto logger = QPDFLogger::create();
  logger->setInfo(logger->discard());
  logger->setWarn(logger->discard());
  logger->setError(logger->discard());
  qpdf->setLogger(logger);
  // This stops the printing only; qpdf still collects the warnings, and parse counts them.
  qpdf->setSuppressWarnings(true);
  return qpdf;
}

enum class Resolving { every_object, on_demand };

// Parses and, unless on demand, resolves every object; throws what qpdf
// throws.
ObjectDocument parse(const SharedBytes& bytes, const char* password, Resolving resolving = Resolving::every_object) {
  auto qpdf = quiet_reader();
  // qpdf reads from this buffer without copying it, which is why the ObjectDocument made below
  // takes the bytes along with the reader.
  qpdf->processMemoryFile("document", reinterpret_cast<const char*>(bytes->data()), bytes->size(), password);
  // Resolving everything now, object streams included, means later edits
  // (nulling an object stream, say) cannot take objects with them.
  if (resolving == Resolving::every_object) {
    // Called for its side effect: asking for the type makes qpdf read the object.
    for (QPDFObjectHandle& object : qpdf->getAllObjects()) (void)object.getTypeCode();
  }
  // getWarnings empties qpdf's list, so the count is handed on; read_with_warnings adds what
  // arises later, on demand. Counting after the loop includes the warnings that resolving gave.
  const size_t warnings = qpdf->getWarnings().size();  // the reader keeps every warning otherwise
  return ObjectDocument(bytes, std::move(qpdf), warnings);
}

Result<ObjectDocument> load_object_document(SharedBytes bytes, const std::optional<std::string>& password,
                                            std::string_view code, Resolving resolving = Resolving::every_object) {
  // parse dereferences the pointer, so null is treated as an empty file and left to the reader to
  // judge.
  if (!bytes) bytes = std::make_shared<ByteBuffer>();
  const DecodeLimitWatch watch;
  auto loaded = object_layer_call(code, [&]() -> Result<ObjectDocument> {
    try {
      return parse(bytes, password ? password->c_str() : nullptr, resolving);
    } catch (const QPDFExc& error) {
      // Passwords of revisions 2 to 4 are bytes, usually PDFDocEncoding;
      // the interface sends UTF-8.
      std::string converted;
      // A second try makes sense only for a refused password that converts without loss to
      // different bytes. "é" is C3 A9 in UTF-8 and E9 in PDFDocEncoding, so it is tried again;
      // plain ASCII converts to itself and the first error goes on to object_layer_call.
      if (error.getErrorCode() != qpdf_e_password || !password ||
          !QUtil::utf8_to_pdf_doc(*password, converted) || converted == *password) {
        throw;
      }
      return parse(bytes, converted.c_str(), resolving);
    }
  });
  // A load can succeed although a stream went over the limit, so success alone is not enough.
  if (loaded && watch.exceeded()) return fail(error_from_object_layer(code, kDecodeLimitText));
  return loaded;
}

std::string empty_document_bytes() {
  std::string out = "%PDF-1.7\n";
  const size_t catalog = out.size();
  out += "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
  const size_t pages = out.size();
  out += "2 0 obj\n<< /Type /Pages /Kids [] /Count 0 >>\nendobj\n";
  const size_t xref = out.size();
  char entries[64];
  // Each entry must be exactly 20 bytes, hence the space before the newline. The offsets are the
  // sizes taken before each object was appended: 9 for the catalog, 58 for the page tree.
  std::snprintf(entries, sizeof entries, "%010zu 00000 n \n%010zu 00000 n \n", catalog, pages);
  out += "xref\n0 3\n0000000000 65535 f \n" + std::string(entries) +
         "trailer\n<< /Size 3 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return out;
}

}  // namespace

QPDFObjGen written_id(const WrittenNumbers& moved, QPDFObjGen id) {
  // An id that is not in the map kept its number and only loses its generation: 7 2 becomes 7 0.
  const auto found = moved.find(id);
  return found == moved.end() ? QPDFObjGen(id.getObj(), 0) : QPDFObjGen(found->second, 0);
}

ObjectDocument::ObjectDocument(SharedBytes bytes, std::unique_ptr<QPDF> qpdf, size_t warnings)
    : bytes_(std::move(bytes)), qpdf_(std::move(qpdf)), warnings_(warnings) {}

Result<ObjectDocument> load_for_rewrite(SharedBytes bytes, const std::optional<std::string>& password) {
  return load_object_document(std::move(bytes), password, "PDF_REWRITE_FAILED");
}

Result<ObjectDocument> load_for_edit(SharedBytes bytes, const std::optional<std::string>& password) {
  return load_object_document(std::move(bytes), password, "PDF_PARSE_FAILED");
}

Result<ObjectDocument> load_for_reading(SharedBytes bytes, const std::optional<std::string>& password) {
  return load_object_document(std::move(bytes), password, "PDF_PARSE_FAILED", Resolving::on_demand);
}

Result<ObjectDocument> load_for_update(SharedBytes bytes, const std::optional<std::string>& password) {
  return load_object_document(std::move(bytes), password, "PDF_REWRITE_FAILED", Resolving::on_demand);
}

Result<SharedBytes> save_after_rewrite(ObjectDocument& document) {
  return write_keeping_numbers(document, "PDF_REWRITE_FAILED");
}

Result<SharedBytes> save_after_edit(ObjectDocument document) {
  return write_keeping_numbers(document, "SAVE_FAILED");
}

ObjectDocument new_pdf_document() {
  // The text is built once, but each document gets its own copy of the bytes.
  static const std::string text = empty_document_bytes();
  auto bytes = std::make_shared<ByteBuffer>(
      ByteBuffer::copy_of({reinterpret_cast<const uint8_t*>(text.data()), text.size()}));
  return parse(bytes, nullptr);
}
