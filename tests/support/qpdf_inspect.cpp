#include "support/qpdf_inspect.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <qpdf/Pl_Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <regex>

std::vector<InspectedPage> inspect_pages(const std::filesystem::path& file, const std::string& password) {
  QPDF pdf;
  pdf.processFile(file.c_str(), password.empty() ? nullptr : password.c_str());
  std::vector<InspectedPage> pages;
  const std::regex shown(R"(\(([^)]*)\)\s*Tj)");
  for (auto& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
    InspectedPage inspected;
    Pl_Buffer buffer("contents");
    page.pipeContents(&buffer);
    auto bytes = buffer.getBufferSharedPointer();
    const std::string content(reinterpret_cast<const char*>(bytes->getBuffer()), bytes->getSize());
    for (std::sregex_iterator it(content.begin(), content.end(), shown), end; it != end; ++it) {
      inspected.text += (*it)[1].str();
    }
    QPDFObjectHandle rotate = page.getAttribute("/Rotate", false);
    if (rotate.isInteger()) inspected.rotate = ((rotate.getIntValueAsInt() % 360) + 360) % 360;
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
  FILE* pipe = ::popen(("qpdf " + arguments + " 2>&1").c_str(), "r");
  if (!pipe) return run;
  std::array<char, 4096> chunk;
  size_t count = 0;
  while ((count = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0)
    run.output.append(chunk.data(), count);
  const int status = ::pclose(pipe);
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}
