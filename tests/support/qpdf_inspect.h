#pragma once
// Looking into PDF files the program wrote, with qpdf (the library and its
// command-line tool) as an independent reader.

#include <filesystem>
#include <string>
#include <vector>

struct InspectedPage {
  // The strings the page's content shows with Tj, joined (fixture pages
  // show one letter each).
  std::string text;
  // The page's /Rotate, inherited values included, taken into 0..270.
  int rotate = 0;
  // The page's /MediaBox and /CropBox (inherited values included) as
  // written; empty when absent.
  std::vector<double> media_box;
  std::vector<double> crop_box;
  // The image XObjects of the page's resources: their /Filter name (empty
  // for none) and their stored data.
  struct Image {
    std::string filter;
    std::string data;
  };
  std::vector<Image> images;
};

// Every page of the file in order. Throws when qpdf cannot read the file.
std::vector<InspectedPage> inspect_pages(const std::filesystem::path& file, const std::string& password = "");

// The text of each page, in order.
std::vector<std::string> page_texts(const std::filesystem::path& file, const std::string& password = "");

// Runs a qpdf command line ("--check FILE", ...) and returns its exit status
// and its standard output.
struct ToolRun {
  int exit_code = -1;
  std::string output;
};
ToolRun run_qpdf_tool(const std::string& arguments);
