/*
 * Builds an archive in a libzip memory source and reads the finished bytes back out of it. create
 * opens the archive over that source, add registers entries whose bytes State keeps alive, and
 * finish closes the archive, which is when libzip compresses and writes them. A null archive
 * pointer in State marks a finished package, and both add and finish refuse to run on one.
 */
#include "pdf/convert/markup/zip_package.h"

#include <deque>

#include "pdf/convert/markup/zip_library.h"

namespace {

// The DOS date of 1980-01-01 (years since 1980 << 9 | month << 5 | day) and
// the time 00:00:00.
constexpr zip_uint16_t kDosDate = (0 << 9) | (1 << 5) | 1;
constexpr zip_uint16_t kDosTime = 0;

// The message belongs to the error object, so this must run before error_fini or before the
// archive is closed or discarded.
CommandError zip_failure(const ZipApi& zip, zip_error_t* error) {
  return error_with_message("ENCODE_FAILED", zip.error_strerror(error));
}

CommandError archive_failure(const ZipApi& zip, zip_t* archive) { return zip_failure(zip, zip.get_error(archive)); }

}  // namespace

// Owns the libzip handles and the bytes they point into.
struct ZipPackage::State {
  explicit State(const ZipApi& api) : zip(api) {}
  const ZipApi& zip;
  zip_source_t* target = nullptr;
  zip_t* archive = nullptr;
  // The entries' bytes, which libzip reads only when the archive is closed.
  std::deque<SharedBytes> entries;

  // The archive, if still open, is discarded without being written. The entries are destroyed
  // after this body, so the bytes outlive the libzip sources that refer to them.
  ~State() {
    if (archive) zip.discard(archive);
    if (target) zip.source_free(target);
  }
};

// These members are defined here because State is complete only in this file. A package that has
// been moved from has no state, and add or finish must not be called on it.
ZipPackage::ZipPackage(std::unique_ptr<State> state) : state_(std::move(state)) {}
ZipPackage::ZipPackage(ZipPackage&&) noexcept = default;
ZipPackage& ZipPackage::operator=(ZipPackage&&) noexcept = default;
ZipPackage::~ZipPackage() = default;

Result<ZipPackage> ZipPackage::create() {
  const ZipApi* api = zip_api();
  if (!api) return fail(error_with_message("ENCODE_FAILED", "libzip could not be loaded"));
  const ZipApi& zip = *api;
  auto state = std::make_unique<State>(zip);
  zip_error_t error;
  zip.error_init(&error);
  state->target = zip.source_buffer_create(nullptr, 0, 0, &error);
  if (!state->target) {
    CommandError failure = zip_failure(zip, &error);
    zip.error_fini(&error);
    return fail(std::move(failure));
  }
  // Kept past zip_close, which would otherwise free it with the archive.
  zip.source_keep(state->target);
  // The archive takes over one reference to the target; the one kept above stays with State, so
  // finish can still read the target after the close.
  state->archive = zip.open_from_source(state->target, ZIP_TRUNCATE, &error);
  if (!state->archive) {
    CommandError failure = zip_failure(zip, &error);
    zip.error_fini(&error);
    return fail(std::move(failure));
  }
  zip.error_fini(&error);
  return ZipPackage(std::move(state));
}

Status ZipPackage::add(const std::string& name, SharedBytes bytes) {
  if (!state_->archive) return fail(error_with_message("ENCODE_FAILED", "the archive is already finished"));
  // A null pointer becomes an empty entry, so the dereference below always has a buffer.
  if (!bytes) bytes = std::make_shared<const ByteBuffer>();
  const ZipApi& zip = state_->zip;
  const ByteBuffer& data = *state_->entries.emplace_back(std::move(bytes));
  // The last argument, 0, tells libzip not to free the bytes, which belong to the entries list.
  zip_source_t* source = zip.source_buffer(state_->archive, data.data(), data.size(), 0);
  if (!source) return fail(archive_failure(zip, state_->archive));
  // Without ZIP_FL_OVERWRITE, a name already in the archive is an error and not a replacement.
  const zip_int64_t index = zip.file_add(state_->archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    // libzip takes over the source only when the add succeeds.
    zip.source_free(source);
    return fail(archive_failure(zip, state_->archive));
  }
  const auto entry = static_cast<zip_uint64_t>(index);
  if (zip.set_file_compression(state_->archive, entry, ZIP_CM_DEFLATE, 0) != 0 ||
      zip.file_set_dostime(state_->archive, entry, kDosTime, kDosDate, 0) != 0) {
    return fail(archive_failure(zip, state_->archive));
  }
  return {};
}

Status ZipPackage::add(const std::string& name, std::string_view text) {
  return add(name, std::make_shared<const ByteBuffer>(
                       ByteBuffer::copy_of({reinterpret_cast<const uint8_t*>(text.data()), text.size()})));
}

Result<Bytes> ZipPackage::finish() {
  if (!state_->archive) return fail(error_with_message("ENCODE_FAILED", "the archive is already finished"));
  const ZipApi& zip = state_->zip;
  // After a failed close the archive stays set: its error can still be read, and the destructor
  // discards it.
  if (zip.close(state_->archive) != 0) return fail(archive_failure(zip, state_->archive));
  // A successful close has freed the archive, so the pointer must be cleared or the destructor
  // would free it again. The entries are written by now and can go before the result is allocated.
  state_->archive = nullptr;
  state_->entries.clear();

  zip_source_t* target = state_->target;
  zip_stat_t stat;
  zip.stat_init(&stat);
  if (zip.source_stat(target, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)) {
    return fail(zip_failure(zip, zip.source_error(target)));
  }
  if (zip.source_open(target) != 0) return fail(zip_failure(zip, zip.source_error(target)));
  Bytes bytes(static_cast<size_t>(stat.size));
  const zip_int64_t read = zip.source_read(target, bytes.data(), bytes.size());
  zip.source_close(target);
  // A short read counts as a failure too, so a truncated package is never returned.
  if (read < 0 || static_cast<zip_uint64_t>(read) != stat.size) {
    return fail(zip_failure(zip, zip.source_error(target)));
  }
  return bytes;
}
