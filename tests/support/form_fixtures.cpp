/*
 * Builds small PDF forms as lists of object texts, which pdf_from_objects turns into a file. An
 * object's number is its place in the list, counted from 1, and the references inside the strings
 * and the id structs in the header rely on it, so inserting an object means renumbering those
 * after it. The two helpers add what repeats: stream_object the length and stream keywords, widget
 * the annotation entries.
 */
#include "support/form_fixtures.h"

#include <vector>

#include "support/fixtures.h"

namespace {

// /Length counts only data, not the line break before endstream: the 23 characters of the drawing
// named on in make_form_pdf give /Length 23, and empty data gives 0.
std::string stream_object(const std::string& dict_entries, const std::string& data) {
  return "<< " + dict_entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// /F 4 sets the annotation's print flag.
std::string widget(const std::string& entries) { return "<< /Type /Annot /Subtype /Widget /F 4 " + entries + " >>"; }

}  // namespace

std::string make_form_pdf() {
  // Fills the square from 3 to 15 of an 18 by 18 box, leaving a margin of 3 on each side.
  const std::string on = "0 0 0 rg 3 3 12 12 re f";
  const std::string page_text = "BT /F1 12 Tf 72 750 Td (Form fixture) Tj ET";
  // Objects 18 and 19 are the on and off appearances shared by "agree" and both radio buttons. The
  // /Ff bits choose the field kinds: 4096 multi-line, 8192 password, 16777216 comb, 131072 combo,
  // 2097152 multi-select, and 49152 is 32768 (radio) plus 16384 (no toggling off). Widgets 12 and
  // 13 are missing from /Fields because their parent 11 leads to them; "ghost" (16) is in /Fields
  // but has no /P.
  return pdf_from_objects({
      // 1
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R 6 0 R 7 0 R 8 0 R 9 0 R 10 0 R 11 0 R 14 0 R "
      "15 0 R 16 0 R 17 0 R] /DA (/Helv 0 Tf 0 g) >> >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 20 0 R /Resources << /Font << /F1 21 0 R >> "
      ">> /Annots [5 0 R 6 0 R 7 0 R 8 0 R 9 0 R 10 0 R 12 0 R 13 0 R 14 0 R 15 0 R 23 0 R] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Rotate 90 /Contents 22 0 R /Annots [17 0 R] >>",
      // 5
      widget("/FT /Tx /T (name) /TU (Your name) /DV (Default) /Rect [72 700 372 724] /P 3 0 R"),
      widget("/FT /Tx /T (notes) /Ff 4096 /Rect [72 560 372 660] /P 3 0 R"),
      widget("/FT /Tx /T (pin) /Ff 16777216 /MaxLen 4 /Rect [72 520 172 544] /P 3 0 R"),
      widget("/FT /Tx /T (secret) /Ff 8192 /Rect [200 520 372 544] /P 3 0 R"),
      widget("/FT /Btn /T (agree) /V /Off /AS /Off /Rect [72 480 90 498] /AP << /N << /Yes 18 0 R /Off 19 0 R >> >> "
             "/P 3 0 R"),
      // 10
      widget("/FT /Btn /T (news) /Rect [100 480 118 498] /P 3 0 R"),
      "<< /FT /Btn /Ff 49152 /T (choice) /Kids [12 0 R 13 0 R] /V /A /DV /A >>",
      widget("/Parent 11 0 R /Rect [72 440 90 458] /AP << /N << /A 18 0 R /Off 19 0 R >> >> /AS /A /P 3 0 R"),
      widget("/Parent 11 0 R /Rect [100 440 118 458] /AP << /N << /B 18 0 R /Off 19 0 R >> >> /AS /Off /P 3 0 R"),
      widget("/FT /Ch /T (color) /Ff 131072 /Opt [[(r) (Red)] [(g) (Green)]] /V (r) /DV (r) /Rect [72 400 272 424] "
             "/P 3 0 R"),
      // 15
      widget("/FT /Ch /T (langs) /Ff 2097152 /Opt [(en) (de) (fr)] /Rect [300 340 400 424] /P 3 0 R"),
      widget("/FT /Tx /T (ghost) /V (boo) /Rect [10 10 60 30]"),
      widget("/FT /Tx /T (turned) /Rect [100 700 200 720] /P 4 0 R"),
      stream_object("/Type /XObject /Subtype /Form /BBox [0 0 18 18]", on),
      stream_object("/Type /XObject /Subtype /Form /BBox [0 0 18 18]", ""),
      // 20
      stream_object("", page_text),
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
      stream_object("", ""),
      "<< /Type /Annot /Subtype /Square /F 4 /Rect [400 100 500 200] /C [0 0 1] /AP << /N 24 0 R >> >>",
      stream_object("/Type /XObject /Subtype /Form /BBox [0 0 100 100]", "0 0 1 rg 0 0 100 100 re f"),
  });
}

std::string make_filing_status_pdf() {
  // A state name goes between box and states, so MJ yields the entries /MJ 8 0 R and /Off 9 0 R.
  // The three widgets share both appearance streams and differ only in state name and position.
  const std::string box = "/Parent 4 0 R /P 3 0 R /AS /Off /AP << /N << /";
  const std::string states = " 8 0 R /Off 9 0 R >> >>";
  // The labels start at height 704 and step down by 30 as the boxes do, so each baseline lies 4
  // above the bottom of its box: 704 over 700, 674 over 670, 644 over 640.
  return pdf_from_objects({
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] /DA (/Helv 0 Tf 0 g) >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 10 0 R /Resources << /Font << /F1 11 0 R >> "
      ">> /Annots [5 0 R 6 0 R 7 0 R] >>",
      "<< /FT /Btn /T (status) /V /Off /Kids [5 0 R 6 0 R 7 0 R] >>",
      // 5
      widget(box + "S" + states + " /Rect [72 700 90 718]"),
      widget(box + "MJ" + states + " /Rect [72 670 90 688]"),
      widget(box + "HoH" + states + " /Rect [72 640 90 658]"),
      stream_object("/Type /XObject /Subtype /Form /BBox [0 0 18 18]", "0 0 0 rg 0 0 18 18 re f"),
      stream_object("/Type /XObject /Subtype /Form /BBox [0 0 18 18]", ""),
      // 10
      stream_object("", "BT /F1 12 Tf 100 704 Td (Single) Tj 0 -30 Td (Married filing jointly) Tj 0 -30 Td "
                        "(Head of household) Tj ET"),
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
  });
}

std::string make_unshown_values_pdf(bool need_appearances) {
  // Writes a different word than the field's /V, so a test can tell whether text came from the
  // appearance stream or from the value.
  const std::string own = "/Tx BMC BT /F1 12 Tf 2 6 Td (Ownlook) Tj ET EMC";
  // The page has no /Contents, so its widgets are the only source of visible text. "pick" stores
  // the export value c, which its /Opt pair maps to the label Combolabel.
  return pdf_from_objects({
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R 6 0 R 7 0 R 8 0 R 9 0 R 10 0 R] "
      "/DA (/Helv 0 Tf 0 g) /NeedAppearances " + std::string(need_appearances ? "true" : "false") + " >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R 5 0 R 6 0 R 7 0 R 8 0 R 9 0 R 10 0 R] >>",
      widget("/FT /Tx /T (stale) /V (Stalevalue) /Rect [72 700 372 724] /AP << /N 11 0 R >> /P 3 0 R"),
      // 5
      widget("/FT /Tx /T (bare) /V (Bareword) /Rect [72 660 372 684] /P 3 0 R"),
      widget("/FT /Ch /T (pick) /Ff 131072 /Opt [[(c) (Combolabel)]] /V (c) /Rect [72 620 372 644] /P 3 0 R"),
      widget("/FT /Ch /T (langs) /Opt [(Listentry) (Other)] /V (Listentry) /Rect [72 540 372 600] /P 3 0 R"),
      widget("/FT /Btn /T (ticked) /V /Yes /Rect [72 500 90 518] /P 3 0 R"),
      widget("/FT /Btn /T (unticked) /V /Off /Rect [130 500 148 518] /P 3 0 R"),
      // 10
      widget("/FT /Btn /T (stateless) /V /On /Rect [100 500 118 518] /AP << /N << /On 12 0 R /Off 13 0 R >> >> "
             "/P 3 0 R"),
      stream_object("/Type /XObject /Subtype /Form /BBox [0 0 300 24] /Resources << /Font << /F1 14 0 R >> >>", own),
      stream_object("/Type /XObject /Subtype /Form /BBox [0 0 18 18]", "0 0 0 rg 0 0 18 18 re f"),
      stream_object("/Type /XObject /Subtype /Form /BBox [0 0 18 18]", ""),
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
  });
}
