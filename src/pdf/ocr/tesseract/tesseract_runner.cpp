/*
 * Runs tesseract on one page image and parses what it prints. Recognition and orientation
 * detection share run_on_page_image, which encodes the pixels as PNG, writes them to a temporary
 * file and starts the child; they differ in the options and in how they judge a failed exit.
 * Recognition reports it as an error, orientation as "cannot tell". The parsers work on text alone
 * and skip or default what they cannot read, so they can be called without running the program.
 */
#include "pdf/ocr/tesseract/tesseract_runner.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "lib/unicode_text.h"
#include "pdf/images/pixel_convert.h"
#include "pdf/images/png_encode.h"

namespace {

// The resolution written into the page image: the rendering's 300 dpi.
constexpr uint32_t kImageDpi = 300;

// Keeps empty parts, so column positions stay fixed: "a", tab, tab, "b" gives three parts with an
// empty middle one. Empty text gives one empty part. The parts are views into text, which must
// outlive them.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    const size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

// Accepts a column only when all of it is a number: "12" reads, "12px" and an empty column do not.
// from_chars ignores the locale but rejects a leading "+", hence the skip. It also accepts "inf"
// and "nan", which callers have to expect.
std::optional<double> read_number(std::string_view column) {
  const std::string trimmed = trim_white_space(column);
  double value = 0;
  const char* first = trimmed.data();
  const char* last = first + trimmed.size();
  if (first != last && *first == '+') ++first;
  auto [end, error] = std::from_chars(first, last, value);
  if (error != std::errc() || end != last || first == last) return std::nullopt;
  return value;
}

// Clamps before converting, because casting a double outside the range of uint32_t is undefined.
// Unreadable, NaN and negative columns become 0, and "2.9" becomes 2.
uint32_t read_key_part(std::string_view column) {
  const std::optional<double> value = read_number(column);
  if (!value || std::isnan(*value) || *value <= 0) return 0;
  if (*value >= 4294967295.0) return std::numeric_limits<uint32_t>::max();
  return static_cast<uint32_t>(*value);
}

float read_coordinate(std::string_view column) {
  const std::optional<double> value = read_number(column);
  return value ? static_cast<float>(*value) : 0.0f;
}

// An empty TMPDIR counts as unset; otherwise the file name would start at the root folder.
std::string temporary_folder() {
  const char* folder = std::getenv("TMPDIR");
  if (folder && *folder) return folder;
  return "/tmp";
}

// A file of our own in the temporary folder, created exclusively with an
// unpredictable name and mode 0600, removed when this goes out of scope.
class TemporaryImage {
 public:
  TemporaryImage() = default;
  // Not copyable: two objects with one path would both remove the file.
  TemporaryImage(const TemporaryImage&) = delete;
  TemporaryImage& operator=(const TemporaryImage&) = delete;
  ~TemporaryImage() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }

  Status write(std::span<const uint8_t> bytes) {
    std::string name = temporary_folder() + "/quorvane-pdf-ocr-XXXXXX.png";
    // The 4 is the length of ".png", which mkstemps leaves in place while it overwrites the six X
    // characters in name itself.
    const int fd = ::mkstemps(name.data(), 4);
    if (fd < 0) return fail(error_from_io("OCR_FAILED", errno));
    // Recorded before the first write, so the destructor also removes a file that was only partly
    // written.
    path_ = name;
    size_t written = 0;
    while (written < bytes.size()) {
      const ssize_t got = ::write(fd, bytes.data() + written, bytes.size() - written);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        // close may overwrite errno, so the cause is saved first.
        const int error = errno;
        ::close(fd);
        return fail(error_from_io("OCR_FAILED", error));
      }
      written += static_cast<size_t>(got);
    }
    // A delayed write error may surface only at close, so its result counts as part of the write.
    if (::close(fd) != 0) return fail(error_from_io("OCR_FAILED", errno));
    return {};
  }

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace

ChildCommand tesseract_command() {
  ChildCommand command;
  command.program = "tesseract";
  command.environment = {"OMP_THREAD_LIMIT=1"};
  command.output = ChildOutput::capture;
  return command;
}

// The hyphen is not allowed, so a language can never look like an option on the command line:
// "eng+kor_vert" passes, "-l" and "chi-sim" do not.
bool is_tesseract_language(std::string_view language) {
  if (language.empty()) return false;
  for (char c : language) {
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                         c == '+';
    if (!allowed) return false;
  }
  return true;
}

namespace {

// Runs tesseract on the page image, written to a private temporary PNG
// file first: the file's path, "stdout", then the options. "OCR_UNAVAILABLE"
// when tesseract cannot be started; how it ended is the caller's to judge.
Result<ChildOutcome> run_on_page_image(std::span<const uint8_t> pixels, uint32_t width, uint32_t height,
                                       const std::vector<std::string>& options) {
  Bytes rgba;
  bgrx_to_rgba(pixels, rgba);  // the page image as opaque R, G, B, A
  auto png = encode_png_rgba(width, height, rgba, kImageDpi, PngFilters::up);
  if (!png) return fail(std::move(png.error()));

  // Has to stay in scope until run_child returns, since its destructor removes the file that
  // tesseract reads.
  TemporaryImage image;
  if (auto written = image.write((*png)->span()); !written) return fail(std::move(written.error()));
  ChildCommand command = tesseract_command();
  command.arguments = {image.path(), "stdout"};
  command.arguments.insert(command.arguments.end(), options.begin(), options.end());
  ChildOutcome outcome = run_child(command);
  if (!outcome.started) return fail(command_error("OCR_UNAVAILABLE"));
  return outcome;
}

// The value after "name:" on a line of its own, trimmed.
std::optional<std::string> osd_value(std::string_view output, std::string_view name) {
  for (std::string_view line : split(output, '\n')) {
    // The first comparison fails for a line shorter than name, which keeps the later substr calls
    // within range. The colon must follow at once, so a name that is merely the start of a longer
    // label does not match.
    if (line.substr(0, name.size()) == name && line.substr(name.size(), 1) == ":") {
      return trim_white_space(line.substr(name.size() + 1));
    }
  }
  return std::nullopt;
}

}  // namespace

Result<std::vector<OcrLine>> recognize_tesseract(std::span<const uint8_t> pixels, uint32_t width,
                                                 uint32_t height, const std::string& language) {
  if (!is_tesseract_language(language)) return fail(command_error("OCR_LANGUAGE_UNAVAILABLE"));
  // Page segmentation mode 3 lays the page out automatically without detecting orientation, which
  // is why orientation has a run of its own.
  auto outcome = run_on_page_image(pixels, width, height, {"-l", language, "--psm", "3", "tsv"});
  if (!outcome) return fail(std::move(outcome.error()));
  if (!outcome->succeeded()) return fail(command_error("OCR_FAILED"));
  return parse_tesseract_tsv(outcome->output);
}

Result<std::optional<PageOrientation>> read_tesseract_orientation(std::span<const uint8_t> pixels, uint32_t width,
                                                                  uint32_t height) {
  auto outcome = run_on_page_image(pixels, width, height, {"--psm", "0"});
  if (!outcome) return fail(std::move(outcome.error()));
  // tesseract ends with a failure when the page has too few characters to
  // tell (or its orientation data is missing).
  if (!outcome->succeeded()) return std::optional<PageOrientation>();
  return parse_tesseract_orientation(outcome->output);
}

std::optional<PageOrientation> parse_tesseract_orientation(std::string_view output) {
  const std::optional<std::string> rotate = osd_value(output, "Rotate");
  const std::optional<std::string> confidence = osd_value(output, "Orientation confidence");
  if (!rotate || !confidence) return std::nullopt;
  const std::optional<double> degrees = read_number(*rotate);
  const std::optional<double> margin = read_number(*confidence);
  // Only the margin needs the finite check; an infinite or NaN angle equals none of the four turns
  // below.
  if (!degrees || !margin || !std::isfinite(*margin)) return std::nullopt;
  for (uint8_t turns = 0; turns < 4; ++turns) {
    // "Rotate: 270" matches at turns 3, since 90 * 3 is 270; 45 or 360 matches nothing and gives
    // none.
    if (*degrees == 90.0 * turns) return PageOrientation{turns, static_cast<float>(*margin)};
  }
  return std::nullopt;
}

// Searches the whole string, so a joined "jpn_vert+eng" counts as vertical too.
bool is_vertical_tesseract_language(std::string_view language) {
  return language.find("_vert") != std::string_view::npos;
}

std::vector<OcrLine> parse_tesseract_tsv(std::string_view output) {
  // The rows and columns below are views into this string, so it has to live until the loop ends.
  const std::string text = lossy_utf8(output);
  std::vector<OcrLine> lines;
  std::optional<std::array<uint32_t, 4>> last_key;
  bool header = true;
  for (std::string_view row : split(text, '\n')) {
    // The first row holds the column titles and is skipped whatever it contains.
    if (std::exchange(header, false)) continue;
    const std::vector<std::string_view> columns = split(row, '\t');
    if (columns.size() < 12 || columns[0] != "5") continue;
    std::string joined(columns[11]);
    // A tab inside the word's text splits it into extra columns; they are joined again, so a row
    // of 14 columns takes its text from columns 11 to 13.
    for (size_t i = 12; i < columns.size(); ++i) {
      joined += '\t';
      joined += columns[i];
    }
    std::string word_text = trim_white_space(joined);
    if (word_text.empty()) continue;
    const std::optional<double> confidence = read_number(columns[10]);
    // Drops a negative confidence, but a word whose confidence cannot be read is kept without one.
    if (confidence && *confidence < 0) continue;

    const std::array<uint32_t, 4> key = {read_key_part(columns[1]), read_key_part(columns[2]),
                                         read_key_part(columns[3]), read_key_part(columns[4])};
    // Compares with the last kept word only, so a key that returns after another one opens a new
    // line. Dropped rows leave last_key alone and do not split a line. A line is added just before
    // its first word, so none stays empty.
    if (!last_key || *last_key != key) lines.emplace_back();
    last_key = key;
    lines.back().words.push_back({std::move(word_text), read_coordinate(columns[6]), read_coordinate(columns[7]),
                                  read_coordinate(columns[8]), read_coordinate(columns[9]),
                                  confidence ? std::optional<float>(static_cast<float>(*confidence)) : std::nullopt});
  }
  return lines;
}
