#pragma once
// Small PDF files made by the tests themselves.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct FixturePage {
  float width = 612;
  float height = 792;
  // Drawn in Helvetica 24 pt near the top left; empty draws nothing.
  std::string text;
  int rotate = 0;
  // Optional CropBox [x0 y0 x1 y1].
  std::optional<std::vector<float>> crop_box;
  // Raw content operators drawn after the text ("1 0 0 rg 0 0 10 10 re f").
  std::string content;
};

// A complete PDF (cross-reference table, one content stream per page).
std::string make_pdf(const std::vector<FixturePage>& pages);

// A complete PDF of the given object bodies (object i + 1 is objects[i]);
// object 1 must be the catalog.
std::string pdf_from_objects(const std::vector<std::string>& objects);

// One 200 x 200 page with an AcroForm text field at [50 50 150 150] whose
// appearance fills the field red. Only form-field drawing shows it.
std::string make_red_form_field_pdf();

// Pages labelled "A", "B", ... on Letter paper.
std::string make_lettered_pdf(int page_count);

// The same document encrypted by qpdf. revision: 3 (RC4-128), 4 (AES-128)
// or 6 (AES-256). allow_copy controls the extraction permission.
std::string encrypt_pdf(const std::string& pdf, const std::string& user_password,
                        const std::string& owner_password, int revision, bool allow_copy = true);

// Writes bytes to a file and returns its path.
std::filesystem::path write_fixture(const std::filesystem::path& path, const std::string& bytes);

// A fresh empty folder under the test output folder.
std::filesystem::path fresh_test_dir(const std::string& name);
