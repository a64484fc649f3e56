/*
 * Turns an image file into either its untouched JPEG bytes or RGBA pixels. A path passes the
 * extension test, is read whole under a size limit, and then goes the same way as bytes already in
 * memory: the first bytes choose between a JPEG, of which only the frame header is read, and a
 * PNG, which is decoded and widened to four channels. Each step hands its error up unchanged.
 */
#include "pdf/images/loaded_image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "pdf/images/decoded_pixels.h"
#include "pdf/images/image_limits.h"
#include "pdf/images/jpeg_frame.h"
#include "pdf/images/pixel_convert.h"

namespace {

// A file named just ".png" has no extension for std::filesystem and is refused. Only ASCII letters
// are lowered, so the locale plays no part.
bool has_image_extension(const std::filesystem::path& path) {
  std::string extension = path.extension().string();
  if (extension.size() < 2) return false;  // none, or a bare dot
  extension.erase(0, 1);
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return extension == "png" || extension == "jpg" || extension == "jpeg";
}

// Owns the descriptor, so that every early return closes it; a copy would close it a second time.
class OpenFile {
 public:
  explicit OpenFile(int fd) : fd_(fd) {}
  ~OpenFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

Result<LoadedImage> jpeg_image(std::vector<uint8_t> file) {
  auto frame = find_jpeg_frame(file);
  if (!frame) return fail(std::move(frame.error()));
  // Widened before multiplying: two 16-bit sides can reach 65,535 x 65,535, and the limit should
  // meet the true product.
  if (uint64_t{frame->width} * frame->height > kMaxImagePixels) return fail(command_error("IMAGE_TOO_LARGE"));
  return LoadedImage{frame->width, frame->height, JpegFile{std::move(file), frame->components}};
}

Result<LoadedImage> png_image(const std::vector<uint8_t>& file) {
  auto decoded = decode_png(file);
  if (!decoded) return fail(std::move(decoded.error()));
  const std::span<const uint8_t> samples = decoded->samples;
  RgbaPixels rgba;
  switch (decoded->channels) {
    case 1: gray_to_rgba(samples, rgba.pixels); break;
    case 2: gray_alpha_to_rgba(samples, rgba.pixels); break;
    case 3: rgb_to_rgba(samples, rgba.pixels); break;
    // Four channels are already R, G, B, A, so the buffer is moved instead of copied. The samples
    // view must not be used after this.
    case 4: rgba.pixels = std::move(decoded->samples); break;
    default: return fail(command_error("UNSUPPORTED_IMAGE"));
  }
  return LoadedImage{decoded->width, decoded->height, std::move(rgba)};
}

}  // namespace

Result<std::vector<uint8_t>> read_image_file(const std::filesystem::path& path, uint64_t max_bytes) {
  struct stat info{};
  if (::stat(path.c_str(), &info) != 0) return fail(command_error("FILE_NOT_FOUND"));
  // Only regular files: a pipe or a device named like an image would block
  // the open or every read, or never end.
  if (!S_ISREG(info.st_mode)) return fail(command_error("FILE_NOT_FOUND"));
  if (static_cast<uint64_t>(info.st_size) > max_bytes) return fail(command_error("FILE_TOO_LARGE"));

  // The path may name something else by now: open without waiting and read
  // only what is still a regular file.
  OpenFile file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (file.get() < 0) return fail(error_from_io("READ_FAILED", errno));
  struct stat opened{};
  if (::fstat(file.get(), &opened) != 0) return fail(error_from_io("READ_FAILED", errno));
  if (!S_ISREG(opened.st_mode)) return fail(command_error("FILE_NOT_FOUND"));
  // O_NONBLOCK was only wanted for the open; the reads below are to wait for data as usual.
  const int flags = ::fcntl(file.get(), F_GETFL);
  if (flags < 0 || ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
    return fail(error_from_io("READ_FAILED", errno));
  }
  // One byte more than announced, so that one read shows whether it grew.
  std::vector<uint8_t> bytes(static_cast<size_t>(info.st_size) + 1);
  size_t filled = 0;
  while (true) {
    // A full buffer says nothing about the end of the file, so it grows until a read gives 0. A
    // file announced as 100 bytes starts with 101 and would grow to 4096, but never beyond
    // max_bytes + 1; filling that last byte proves the file too large.
    if (filled == bytes.size()) {
      if (bytes.size() >= max_bytes + 1) return fail(command_error("FILE_TOO_LARGE"));
      bytes.resize(static_cast<size_t>(std::min<uint64_t>(std::max<size_t>(bytes.size() * 2, 4096), max_bytes + 1)));
    }
    const ssize_t count = ::read(file.get(), bytes.data() + filled, bytes.size() - filled);
    if (count < 0) {
      // A signal interrupted the read before any data arrived; nothing is lost by asking again.
      if (errno == EINTR) continue;
      return fail(error_from_io("READ_FAILED", errno));
    }
    if (count == 0) break;
    filled += static_cast<size_t>(count);
  }
  if (filled > max_bytes) return fail(command_error("FILE_TOO_LARGE"));
  // Drops the spare room, so that the size is what was really read, even if the file shrank
  // meanwhile.
  bytes.resize(filled);
  return bytes;
}

Result<LoadedImage> load_image_file(const std::filesystem::path& path) {
  if (!has_image_extension(path)) return fail(command_error("UNSUPPORTED_IMAGE"));
  auto file = read_image_file(path, kMaxImageFileBytes);
  if (!file) return fail(std::move(file.error()));
  return load_image_bytes(std::move(*file));
}

Result<LoadedImage> load_image_bytes(std::vector<uint8_t> file) {
  // JPEG starts with FF D8. The sizes are tested first, so an empty or very short file falls
  // through to the error.
  if (file.size() >= 2 && file[0] == 0xFF && file[1] == 0xD8) return jpeg_image(std::move(file));
  if (file.size() >= 4 && file[0] == 0x89 && file[1] == 'P' && file[2] == 'N' && file[3] == 'G') {
    return png_image(file);
  }
  return fail(command_error("UNSUPPORTED_IMAGE"));
}
