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
  // Lines of Helvetica text (WinAnsi bytes; parentheses and backslashes are
  // escaped) below the heading, from 144 points under the top, one line
  // every 1.5 x line_font_size points, starting 72 points from the left.
  std::vector<std::string> lines;
  float line_font_size = 12;
  // Content-stream operators appended as they are (font /F1 is Helvetica).
  std::string extra_content;
};

// A complete PDF (cross-reference table, one content stream per page).
std::string make_pdf(const std::vector<FixturePage>& pages);

// A PDF string literal's body: parentheses and backslashes escaped.
std::string pdf_string_body(const std::string& text);
// A complete PDF of the given object bodies (object i + 1 is objects[i]);
// object 1 must be the catalog.
std::string pdf_from_objects(const std::vector<std::string>& objects);

// One 200 x 200 page with an AcroForm text field at [50 50 150 150] whose
// appearance fills the field red. Only form-field drawing shows it.
std::string make_red_form_field_pdf();

// Pages labelled "A", "B", ... on Letter paper.
std::string make_lettered_pdf(int page_count);

// Pages "A", "B", "C" in a nested page tree that passes attributes down:
// the root (MediaBox 400 x 600, the shared Resources 20 0 R) holds an
// intermediate node (MediaBox 300 x 500, Rotate 90) with A and B, then C.
// A inherits everything; B has its own MediaBox 200 x 250 and inherits the
// rotation; C inherits the root's box and no rotation. Cross-reference
// stream; the page tree sits in an object stream.
std::string make_nested_page_tree_pdf();

// Letter pages holding the given lines of 12 pt Helvetica, one list per page.
std::string make_text_pdf(const std::vector<std::vector<std::string>>& page_lines);

// The same document encrypted by qpdf. revision: 3 (RC4-128), 4 (AES-128)
// or 6 (AES-256). allow_copy controls the extraction permission.
std::string encrypt_pdf(const std::string& pdf, const std::string& user_password,
                        const std::string& owner_password, int revision, bool allow_copy = true);

// Permission flags granted to users who open with the user password.
struct FixturePermissions {
  bool print = true;
  // Revisions 3 and later: printing at high quality too (bit 12).
  bool print_high_quality = true;
  bool modify = true;
  // Copying text and graphics (bit 5).
  bool copy = true;
  // Revisions 3 and later: extraction for accessibility (bit 10).
  bool accessibility = true;
};

// encrypt_pdf with chosen permissions; revision 2 (RC4-40), 3, 4, 5 or 6.
std::string encrypt_pdf_with_permissions(const std::string& pdf, const std::string& user_password,
                                         const std::string& owner_password, int revision,
                                         const FixturePermissions& permissions);

// Writes bytes to a file and returns its path.
std::filesystem::path write_fixture(const std::filesystem::path& path, const std::string& bytes);

// The whole file as bytes (throws when it cannot be read).
std::string read_file_bytes(const std::filesystem::path& path);

// A fresh empty folder under the test output folder.
std::filesystem::path fresh_test_dir(const std::string& name);
