/*
 * Brings documents into the engine, describes them, writes them back to bytes and drops them.
 * Opening loads the bytes through PDFium, tries a repair when that fails on something that starts
 * like a PDF, gathers page sizes and password facts, then stores an OpenDocument under a new id.
 * State and lookup calls go through that id. Saving takes the opposite path, collecting PDFium's
 * output in a growing buffer and respelling its names, unless bytes already at hand can stand for
 * the document. Failures travel as command errors in Result.
 */
#include "pdf/document/documents.h"

#include <cmath>
#include <filesystem>

#include "pdf/document/damaged_pdf.h"
#include "pdf/document/form_field_tree.h"


Result<OpenDocument*> get_document(Engine& engine, DocumentId id) {
  auto found = engine.documents.find(id);
  if (found == engine.documents.end()) return fail(command_error("DOCUMENT_NOT_FOUND"));
  return &found->second;
}

Result<const PdfiumApi*> require_pdfium(const Engine& engine) {
  if (!engine.pdfium) return fail(error_with_message("PDFIUM_UNAVAILABLE", engine.pdfium_error));
  return engine.pdfium;
}

CommandError map_open_error(unsigned long pdfium_error, bool password_given) {
  switch (pdfium_error) {
    case kFpdfErrFile: return command_error("READ_FAILED");
    case kFpdfErrFormat: return command_error("NOT_A_PDF");
    case kFpdfErrPassword: return command_error(password_given ? "PASSWORD_INCORRECT" : "PASSWORD_REQUIRED");
    case kFpdfErrSecurity: return command_error("UNSUPPORTED_SECURITY");
    case kFpdfErrSuccess: return error_from_pdfium("OPEN_FAILED", "PDFium reported no error");
    case kFpdfErrUnknown: return error_from_pdfium("OPEN_FAILED", "Unknown error");
    case kFpdfErrPage: return error_from_pdfium("OPEN_FAILED", "Page not found or content error");
    default: return error_from_pdfium("OPEN_FAILED", "PDFium error " + std::to_string(pdfium_error));
  }
}

Result<PdfiumDocument> load_pdfium_document(const Engine& engine, SharedBytes bytes,
                                            const std::optional<std::string>& password) {
  auto api = require_pdfium(engine);
  if (!api) return fail(std::move(api.error()));
  // PDFium is handed data() and size(), and the form check below dereferences the buffer, so a
  // null pointer is swapped for an empty buffer and the load itself decides the outcome.
  if (!bytes) bytes = std::make_shared<ByteBuffer>();
  // PDFium does not copy this memory and keeps reading from it while the document is open. The
  // buffer therefore moves into the PdfiumDocument below and must not be freed before the document
  // closes.
  FPDF_DOCUMENT document = (*api)->FPDF_LoadMemDocument64(bytes->data(), bytes->size(),
                                                          password ? password->c_str() : nullptr);
  // The error code belongs to the last PDFium call, so it has to be read before any other call is
  // made.
  if (!document) return fail(map_open_error((*api)->FPDF_GetLastError(), password.has_value()));
  PdfiumDocument pdf(**api, document, std::move(bytes));
  // The constructor has already set up the form handle. The tree is counted only when there is
  // one, which spares documents without a form a second parse, and the handle goes before any
  // drawing can start the costly walk.
  if (pdf.form() && form_field_tree_too_large(pdf.bytes()->span(), password)) pdf.release_form();
  return pdf;
}

bool is_encrypted(const PdfiumDocument& pdf) {
  // PDFium answers -1 for a document without a security handler.
  return pdf.api().FPDF_GetSecurityHandlerRevision(pdf.get()) != -1;
}

bool open_password_required(const Engine& engine, const PdfiumDocument& pdf,
                            const std::optional<std::string>& password) {
  if (!password || !is_encrypted(pdf)) return false;
  // Loads the same shared bytes again without a password and closes that trial document at once. A
  // file anyone can open, opened here with its owner password, loads again and gives false.
  return !load_pdfium_document(engine, pdf.bytes(), std::nullopt).has_value();
}

std::vector<PageSize> read_page_sizes(const PdfiumDocument& pdf) {
  const PdfiumApi& api = pdf.api();
  std::vector<PageSize> sizes;
  const int count = api.FPDF_GetPageCount(pdf.get());
  bool failed = false;
  for (int i = 0; i < count; ++i) {
    FS_SIZEF size{};
    // The count is asked for again on each turn, so one that shrinks during the loop ends it as a
    // failure instead of passing an index beyond the last page.
    if (i >= api.FPDF_GetPageCount(pdf.get()) || !api.FPDF_GetPageSizeByIndexF(pdf.get(), i, &size)) {
      failed = true;
      break;
    }
    sizes.push_back({std::fabs(size.width), std::fabs(size.height)});
  }
  if (!failed) return sizes;
  const int fresh = api.FPDF_GetPageCount(pdf.get());
  // Sizes read so far are dropped, so real and assumed sizes are not mixed. If the third of 5
  // pages fails and PDFium now counts 4, the result is four entries of 612 x 792. A count below 1
  // gives an empty list, which also keeps a negative number out of the cast.
  return std::vector<PageSize>(fresh < 1 ? 0 : static_cast<size_t>(fresh), PageSize{612, 792});
}

namespace {

// Deriving from PDFium's struct lets the callback turn the pointer it is handed back into the
// writer that owns the buffer.
struct GrowingWriter : FPDF_FILEWRITE {
  Bytes bytes;
};

int write_block(FPDF_FILEWRITE* self, const void* data, unsigned long size) {
  auto* writer = static_cast<GrowingWriter*>(self);
  const auto* begin = static_cast<const uint8_t*>(data);
  writer->bytes.insert(writer->bytes.end(), begin, begin + size);
  // Any value but zero tells PDFium the block was taken; zero would make the save fail.
  return 1;
}

// A file that starts like a PDF but that PDFium could not read as one.
bool repairable(const CommandError& error, const SharedBytes& bytes) {
  // Password, security and read errors are left out, so they reach the caller unchanged.
  return (error.code == "NOT_A_PDF" || error.code == "OPEN_FAILED") && bytes && has_pdf_header(bytes->span());
}

// The damaged file repaired and loaded; "PDF_DAMAGED" when neither the
// repair nor PDFium can make a document of it, or the repair's password
// error.
Result<PdfiumDocument> load_repaired(const Engine& engine, const SharedBytes& bytes,
                                     const std::optional<std::string>& password) {
  auto repaired = repair_damaged_pdf(bytes, password);
  if (!repaired) return fail(std::move(repaired.error()));
  auto pdf = load_pdfium_document(engine, *repaired, password);
  if (pdf) return pdf;
  // A password error is kept as it is, so the caller can still ask for the right password; other
  // failures of the repaired bytes become one code.
  const std::string& code = pdf.error().code;
  if (code == "PASSWORD_REQUIRED" || code == "PASSWORD_INCORRECT") return pdf;
  return fail(command_error("PDF_DAMAGED"));
}

}  // namespace

Result<SharedBytes> document_bytes(const PdfiumDocument& pdf) {
  GrowingWriter writer;
  writer.version = 1;
  writer.WriteBlock = write_block;
  // Only a starting capacity, to avoid repeated growth: a 10,000 byte source reserves 14,096.
  // Longer output still fits because the buffer grows.
  writer.bytes.reserve(pdf.bytes() ? pdf.bytes()->size() + 4096 : 65536);
  if (!pdf.api().FPDF_SaveAsCopy(pdf.get(), &writer, 0)) {
    return fail(error_from_pdfium("PDFIUM_ERROR", "PDFium could not save the document"));
  }
  const Bytes saved = respell_saved_names(std::move(writer.bytes), pdf.source_names());
  return SharedBytes(std::make_shared<ByteBuffer>(ByteBuffer::copy_of(saved)));
}

Result<SharedBytes> current_bytes(const PdfiumDocument& pdf) {
  if (pdf.as_loaded() && pdf.bytes()) return pdf.bytes();
  return document_bytes(pdf);
}

Result<SharedBytes> file_bytes(const OpenDocument& document) {
  // Kept bytes count only while their state number equals the current one. They are passed over at
  // another state, not removed here, so they apply again if the history returns to theirs.
  if (document.kept_bytes && document.kept_bytes->state == document.history.current) return document.kept_bytes->bytes;
  return document_bytes(document.pdf);
}

std::string document_display_name(const std::string& path) {
  // A path that ends in a separator has no file name: "/tmp/a.pdf" gives "a.pdf", while "/tmp/"
  // gives "document.pdf".
  std::string name = std::filesystem::path(path).filename().string();
  return name.empty() ? "document.pdf" : name;
}

Result<Json> open_document(Engine& engine, SharedBytes bytes, std::optional<std::string> path,
                           std::string name, std::optional<std::string> password) {
  // An empty password becomes none, so a locked file answers PASSWORD_REQUIRED and not
  // PASSWORD_INCORRECT.
  if (password && password->empty()) password.reset();
  // Taken from the bytes as given, so a repaired document still reports the size of the damaged
  // file.
  const uint64_t file_size = bytes ? bytes->size() : 0;
  auto pdf = load_pdfium_document(engine, bytes, password);
  if (!pdf && repairable(pdf.error(), bytes)) pdf = load_repaired(engine, bytes, password);
  if (!pdf) return fail(std::move(pdf.error()));
  // A password an unencrypted file does not use is not kept. For an
  // encrypted file it is, even when the empty password opens the file too:
  // it may be the owner password, which grants more rights. Whether the
  // file needs a password to open is open_password_required.
  if (password && !is_encrypted(*pdf)) password.reset();

  const DocumentId id = engine.next_id++;
  OpenDocument document;
  // Page sizes and the password check need the loaded document, so both come before it is moved
  // into the entry.
  document.page_sizes = read_page_sizes(*pdf);
  document.open_password_required = open_password_required(engine, *pdf, password);
  document.pdf = std::move(*pdf);
  document.name = std::move(name);
  // Copied into the list before the password itself is moved away two lines down.
  if (password) document.passwords.push_back(*password);
  document.path = std::move(path);
  document.password = std::move(password);
  document.file_size = file_size;
  document.revision = 1;
  engine.documents.emplace(id, std::move(document));
  return document_state(engine, id);
}

Json document_state_json(DocumentId id, const OpenDocument& document) {
  Json sizes = Json::array();
  for (const PageSize& size : document.page_sizes) {
    sizes.push_back(Json::array({json_f32(size.width), json_f32(size.height)}));
  }
  const History& history = document.history;
  auto label = [](const std::string* text) { return text ? Json(*text) : Json(nullptr); };

  Json state = Json::object();
  state["id"] = id;
  state["name"] = document.name;
  state["path"] = document.path ? Json(*document.path) : Json(nullptr);
  state["revision"] = document.revision;
  state["pageCount"] = document.page_count();
  state["pageSizes"] = std::move(sizes);
  state["dirty"] = history.dirty();
  state["canUndo"] = !history.undo.empty();
  state["canRedo"] = !history.redo.empty();
  state["undoLabel"] = label(history.undo_label());
  state["redoLabel"] = label(history.redo_label());
  // Tells whether opening needs a password, not whether the file is encrypted: a file that opens
  // with the empty password reports false.
  state["encrypted"] = document.open_password_required;
  state["fileSize"] = document.file_size;
  return state;
}

Result<Json> document_state(Engine& engine, DocumentId id) {
  auto document = get_document(engine, id);
  if (!document) return fail(std::move(document.error()));
  return document_state_json(id, **document);
}

bool close_document(Engine& engine, DocumentId id) {
  // Runs even when the id is not open. Erasing the entry afterwards destroys its PdfiumDocument,
  // which closes the PDFium handles.
  purge_document_renders(engine.render_cache, id);
  return engine.documents.erase(id) > 0;
}
