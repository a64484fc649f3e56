/*
 * Reads PDF files back through qpdf and reduces them to plain values that tests can compare.
 * inspect_pages gathers text, rotation, boxes and images per page, and page_texts keeps just the
 * text from it. run_qpdf_tool is separate: it starts the command-line tool and collects what it
 * prints.
 */
#include "support/qpdf_inspect.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>

#include <qpdf/Pl_Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

namespace {

// The literal strings of "(text) Tj" operations, joined (no escapes: the
// fixtures show plain letters).
std::string shown_strings(const std::string& content) {
  std::string shown;
  for (size_t open = content.find('('); open != std::string::npos; open = content.find('(', open + 1)) {
    const size_t close = content.find(')', open);
    if (close == std::string::npos) break;
    const size_t op = content.find_first_not_of(" \t\r\n", close + 1);
    // Only a string directly followed by Tj counts: "(A) Tj" adds A, while in "[(A)] TJ" the next
    // character is a bracket and nothing is added.
    if (op != std::string::npos && content.compare(op, 2, "Tj") == 0) {
      shown += content.substr(open + 1, close - open - 1);
    }
  }
  return shown;
}

std::vector<double> box_numbers(QPDFObjectHandle box) {
  std::vector<double> numbers;
  if (!box.isArray()) return numbers;
  // An item that is not a number becomes 0, so the other values keep their positions.
  for (auto& item : box.getArrayAsVector()) numbers.push_back(item.isNumber() ? item.getNumericValue() : 0);
  return numbers;
}

}  // namespace

std::vector<InspectedPage> inspect_pages(const std::filesystem::path& file, const std::string& password) {
  QPDF pdf;
  pdf.processFile(file.c_str(), password.empty() ? nullptr : password.c_str());
  std::vector<InspectedPage> pages;
  for (auto& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
    InspectedPage inspected;
    Pl_Buffer buffer("contents");
    // Joins the decoded data of all the page's content streams, so text is found whichever stream
    // holds it.
    page.pipeContents(&buffer);
    auto bytes = buffer.getBufferSharedPointer();
    const std::string content(reinterpret_cast<const char*>(bytes->getBuffer()), bytes->getSize());
    inspected.text = shown_strings(content);
    // Looks through the parent nodes as well; false asks for the value itself instead of a copy
    // made for the page.
    QPDFObjectHandle rotate = page.getAttribute("/Rotate", false);
    // The remainder of a negative number is negative in C++, hence the second step: -90 gives 270,
    // and 450 gives 90.
    if (rotate.isInteger()) inspected.rotate = ((rotate.getIntValueAsInt() % 360) + 360) % 360;
    inspected.media_box = box_numbers(page.getAttribute("/MediaBox", false));
    inspected.crop_box = box_numbers(page.getAttribute("/CropBox", false));
    for (auto& [name, image] : page.getImages()) {
      QPDFObjectHandle filter = image.getDict().getKey("/Filter");
      // The data as stored, with no filter undone, so tests can compare the encoded bytes. A
      // /Filter that is an array is reported as an empty name.
      auto data = image.getRawStreamData();
      inspected.images.push_back({filter.isName() ? filter.getName() : "",
                                  std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize())});
    }
    pages.push_back(std::move(inspected));
  }
  return pages;
}

std::vector<std::string> page_texts(const std::filesystem::path& file, const std::string& password) {
  std::vector<std::string> texts;
  for (const auto& page : inspect_pages(file, password)) texts.push_back(page.text);
  return texts;
}

ToolRun run_qpdf_tool(const std::string& arguments) {
  ToolRun run;
  // The shell parses the arguments, so paths with spaces have to arrive quoted. Error output is
  // merged into the same pipe.
  FILE* pipe = ::popen(("qpdf " + arguments + " 2>&1").c_str(), "r");
  if (!pipe) return run;
  std::array<char, 4096> chunk;
  size_t count = 0;
  while ((count = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0)
    run.output.append(chunk.data(), count);
  // The pipe has been read to its end first, so the tool cannot block on a full pipe while pclose
  // waits for it.
  const int status = ::pclose(pipe);
  // A tool ended by a signal gives -1, the same as one that could not be started.
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}
