/*
 * Builds a DOCX package in memory: XML parts put together as strings, then zipped with the
 * pictures. One pass over the pages fills the document body and, on the way, a list of the
 * pictures met. A picture's place in that list, counted from 1, ties together its drawing, its
 * relationship and its media file, so the three must be numbered alike. The body size is used
 * twice, as the default in the styles and as the measure by which runs leave out their own size.
 * The picture list must be complete before the relationships are written.
 */
#include "pdf/convert/markup/docx_writer.h"

#include <algorithm>
#include <string>

#include "lib/rounding.h"
#include "pdf/convert/layout/layout_rules.h"
#include "pdf/convert/markup/escape_markup.h"
#include "pdf/convert/markup/zip_package.h"

namespace {

constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr std::string_view kContentTypesNs = "http://schemas.openxmlformats.org/package/2006/content-types";
constexpr std::string_view kPackageRelsNs = "http://schemas.openxmlformats.org/package/2006/relationships";
constexpr std::string_view kOfficeDocumentRel =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
constexpr std::string_view kCorePropertiesRel =
    "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties";
constexpr std::string_view kStylesRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles";
constexpr std::string_view kImageRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";
constexpr std::string_view kCorePropertiesNs =
    "http://schemas.openxmlformats.org/package/2006/metadata/core-properties";
constexpr std::string_view kDublinCoreNs = "http://purl.org/dc/elements/1.1/";
constexpr std::string_view kWordNs = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
constexpr std::string_view kRelationshipsNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr std::string_view kDrawingNs = "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing";
constexpr std::string_view kDrawingMainNs = "http://schemas.openxmlformats.org/drawingml/2006/main";
constexpr std::string_view kPictureNs = "http://schemas.openxmlformats.org/drawingml/2006/picture";

// US Letter in points (8.5 x 11 inches at 72 points each), used only when there are no pages.
constexpr float kLetterWidth = 612;
constexpr float kLetterHeight = 792;
// Margins of 0.75 inch on each side (twips), headers and footers at 0.5 inch.
constexpr std::string_view kMargin = "1080";
// Left and right, or top and bottom, together: 1080 twips are 54 points, twice that is 108. Must
// change along with kMargin.
constexpr float kMarginsPoints = 108;
// The least width and height left for pictures, so that a page smaller than its margins does not
// give a zero or negative area.
constexpr float kMinPictureArea = 72;
constexpr double kTwipsPerPoint = 20;
// An inch is 914400 EMU and 72 points, hence 12700.
constexpr double kEmuPerPoint = 12700;

// WordprocessingML font sizes are whole numbers of half points: 11.5 points become 23.
uint32_t half_points(double points) { return round_to_u32(points * 2); }

// Each part of the package needs a content type, by its extension or by an override with its full
// name. The "png" default covers the pictures however many there are; a new kind of XML part needs
// its own override here.
std::string content_types_xml() {
  std::string xml(kDeclaration);
  xml += "<Types xmlns=\"" + std::string(kContentTypesNs) + "\">";
  xml += "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>";
  xml += "<Default Extension=\"xml\" ContentType=\"application/xml\"/>";
  xml += "<Default Extension=\"png\" ContentType=\"image/png\"/>";
  xml += "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
         "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>";
  xml += "<Override PartName=\"/word/styles.xml\" ContentType=\"application/"
         "vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>";
  xml += "<Override PartName=\"/docProps/core.xml\" ContentType=\"application/"
         "vnd.openxmlformats-package.core-properties+xml\"/>";
  xml += "</Types>";
  return xml;
}

std::string relationship(std::string_view id, std::string_view type, std::string_view target) {
  return "<Relationship Id=\"" + std::string(id) + "\" Type=\"" + std::string(type) + "\" Target=\"" +
         std::string(target) + "\"/>";
}

std::string package_rels_xml() {
  std::string xml(kDeclaration);
  xml += "<Relationships xmlns=\"" + std::string(kPackageRelsNs) + "\">";
  xml += relationship("rId1", kOfficeDocumentRel, "word/document.xml");
  xml += relationship("rId2", kCorePropertiesRel, "docProps/core.xml");
  xml += "</Relationships>";
  return xml;
}

std::string core_xml() {
  std::string xml(kDeclaration);
  xml += "<cp:coreProperties xmlns:cp=\"" + std::string(kCorePropertiesNs) + "\" xmlns:dc=\"" +
         std::string(kDublinCoreNs) + "\">";
  xml += "<dc:creator>Quorvane PDF</dc:creator>";
  xml += "</cp:coreProperties>";
  return xml;
}

// The body size becomes the document default, which is why append_text_paragraph can leave the
// size out of runs that have it.
std::string styles_xml(float body) {
  const std::string hb = std::to_string(half_points(body));
  std::string xml(kDeclaration);
  xml += "<w:styles xmlns:w=\"" + std::string(kWordNs) + "\">";
  xml += "<w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val=\"" + hb + "\"/><w:szCs w:val=\"" + hb +
         "\"/><w:lang w:val=\"en-US\" w:eastAsia=\"ko-KR\"/></w:rPr></w:rPrDefault>";
  // With the "auto" rule the line value counts in 240ths of a line, so 264 is 1.1 lines.
  xml += "<w:pPrDefault><w:pPr><w:spacing w:after=\"0\" w:line=\"264\" w:lineRule=\"auto\"/></w:pPr>"
         "</w:pPrDefault></w:docDefaults>";
  xml += "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/>"
         "<w:qFormat/></w:style>";
  // Heading sizes as multiples of the body size: a body of 11 gives 22 points for level 1 (44 half
  // points) and 16.5 for level 2 (33).
  const double factors[] = {2.0, 1.5, 1.25};
  for (int n = 1; n <= 3; ++n) {
    const std::string level = std::to_string(n);
    const std::string size = std::to_string(half_points(factors[n - 1] * body));
    // The style id, such as "Heading1", must match what append_text_paragraph puts in w:pStyle.
    xml += "<w:style w:type=\"paragraph\" w:styleId=\"Heading" + level + "\"><w:name w:val=\"heading " + level +
           "\"/><w:basedOn w:val=\"Normal\"/><w:next w:val=\"Normal\"/><w:qFormat/>";
    // Outline levels count from 0, so heading 1 has level 0.
    xml += "<w:pPr><w:keepNext/><w:spacing w:before=\"240\" w:after=\"120\"/><w:outlineLvl w:val=\"" +
           std::to_string(n - 1) + "\"/></w:pPr>";
    xml += "<w:rPr><w:b/><w:sz w:val=\"" + size + "\"/><w:szCs w:val=\"" + size + "\"/></w:rPr></w:style>";
  }
  xml += "</w:styles>";
  return xml;
}

// The one source of picture file names, shared by the relationships, the drawings and the package,
// so that they cannot drift apart.
std::string picture_name(size_t n) { return "image" + std::to_string(n) + ".png"; }

std::string document_rels_xml(size_t pictures) {
  std::string xml(kDeclaration);
  xml += "<Relationships xmlns=\"" + std::string(kPackageRelsNs) + "\">";
  xml += relationship("rIdStyles", kStylesRel, "styles.xml");
  for (size_t n = 1; n <= pictures; ++n) {
    // The target is relative to the word folder, so this points at word/media. The id must equal
    // the r:embed value in append_picture_paragraph.
    xml += relationship("rIdImg" + std::to_string(n), kImageRel, "media/" + picture_name(n));
  }
  xml += "</Relationships>";
  return xml;
}

// Writes one paragraph with a run for each span. The schema fixes the order of child elements,
// here style, spacing, then alignment, and within a run fonts, bold, italic, then size; a new
// property has to go in at its place in that order.
void append_text_paragraph(std::string& xml, const TextBlock& block, float body, uint32_t body_half_points) {
  xml += "<w:p><w:pPr>";
  if (auto level = heading_level(block, body)) xml += "<w:pStyle w:val=\"Heading" + std::to_string(*level) + "\"/>";
  xml += "<w:spacing w:after=\"120\"/>";
  if (block.centred) xml += "<w:jc w:val=\"center\"/>";
  xml += "</w:pPr>";
  for (const TextSpan& span : block.spans) {
    std::string properties;
    if (span.font) {
      // The font name comes from the PDF and lands inside attribute values, so it must be escaped
      // like the text.
      const std::string font = escape_markup(*span.font);
      properties += "<w:rFonts w:ascii=\"" + font + "\" w:hAnsi=\"" + font + "\" w:eastAsia=\"" + font +
                    "\" w:cs=\"" + font + "\"/>";
    }
    if (span.bold) properties += "<w:b/>";
    if (span.italic) properties += "<w:i/>";
    // Compared after rounding to half points, the same way the default was made, so tiny float
    // differences do not add a size. Sizes below 1 are written as 1 point.
    if (const uint32_t size = half_points(std::max(span.size, 1.0f)); size != body_half_points) {
      const std::string value = std::to_string(size);
      properties += "<w:sz w:val=\"" + value + "\"/><w:szCs w:val=\"" + value + "\"/>";
    }
    xml += "<w:r>";
    if (!properties.empty()) xml += "<w:rPr>" + properties + "</w:rPr>";
    // Without xml:space="preserve" the blanks at the start or end of a run could be dropped,
    // joining words across a change of style.
    xml += "<w:t xml:space=\"preserve\">" + escape_markup(span.text) + "</w:t></w:r>";
  }
  xml += "</w:p>";
}

struct PictureArea {
  double width;
  double height;
};

// Places the picture in the text flow at its size on the page, shrunk to fit the area but never
// enlarged. In an area of 504 x 684 points a picture of 1008 x 360 gets the scale 0.5, so 504 x
// 180 points, or 6400800 x 2286000 EMU.
void append_picture_paragraph(std::string& xml, const PagePicture& image, size_t n, PictureArea area) {
  // At least 1 point a side, which keeps the divisions below from dividing by zero.
  const double w = std::max(double{image.rect.w}, 1.0);
  const double h = std::max(double{image.rect.h}, 1.0);
  const double s = std::min({area.width / w, area.height / h, 1.0});
  const std::string cx = std::to_string(truncate_to_u64(w * s * kEmuPerPoint));
  const std::string cy = std::to_string(truncate_to_u64(h * s * kEmuPerPoint));
  const std::string id = std::to_string(n);
  xml += "<w:p><w:pPr><w:spacing w:after=\"120\"/></w:pPr><w:r><w:drawing>";
  xml += "<wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\">";
  xml += "<wp:extent cx=\"" + cx + "\" cy=\"" + cy + "\"/>";
  xml += "<wp:docPr id=\"" + id + "\" name=\"Picture " + id + "\"/>";
  xml += "<wp:cNvGraphicFramePr><a:graphicFrameLocks noChangeAspect=\"1\"/></wp:cNvGraphicFramePr>";
  xml += "<a:graphic><a:graphicData uri=\"" + std::string(kPictureNs) + "\"><pic:pic>";
  xml += "<pic:nvPicPr><pic:cNvPr id=\"" + id + "\" name=\"" + picture_name(n) + "\"/><pic:cNvPicPr/></pic:nvPicPr>";
  xml += "<pic:blipFill><a:blip r:embed=\"rIdImg" + id + "\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>";
  // The same extent as in wp:extent above; the two must agree for the picture to fill its frame.
  xml += "<pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"" + cx + "\" cy=\"" + cy +
         "\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr>";
  xml += "</pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>";
}

}  // namespace

Result<Bytes> write_docx(const std::vector<PageLayout>& pages, float body) {
  // The document has a single section, so the first page's size holds for all pages, whatever the
  // sizes of the others.
  const float page_width = pages.empty() ? kLetterWidth : pages.front().width;
  const float page_height = pages.empty() ? kLetterHeight : pages.front().height;
  const PictureArea area{std::max(double{page_width} - kMarginsPoints, double{kMinPictureArea}),
                         std::max(double{page_height} - kMarginsPoints, double{kMinPictureArea})};
  const uint32_t body_half_points = half_points(body);

  std::string document(kDeclaration);
  // The prefixes used by the two append functions are declared here once, on the root element.
  document += "<w:document xmlns:w=\"" + std::string(kWordNs) + "\" xmlns:r=\"" + std::string(kRelationshipsNs) +
              "\" xmlns:wp=\"" + std::string(kDrawingNs) + "\" xmlns:a=\"" + std::string(kDrawingMainNs) +
              "\" xmlns:pic=\"" + std::string(kPictureNs) + "\"><w:body>";
  // Pointers into the caller's pages, which must stay unchanged until the pictures have been added
  // to the package.
  std::vector<const PagePicture*> pictures;
  for (size_t p = 0; p < pages.size(); ++p) {
    // A paragraph with a page break goes between pages, so none comes before the first or after
    // the last.
    if (p > 0) document += "<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>";
    for (const LayoutItem& item : pages[p].items) {
      if (const auto* block = std::get_if<TextBlock>(&item)) {
        append_text_paragraph(document, *block, body, body_half_points);
      } else {
        const auto& image = std::get<PagePicture>(item);
        pictures.push_back(&image);
        // Called after the push, so the size of the list is this picture's number, starting at 1.
        append_picture_paragraph(document, image, pictures.size(), area);
      }
    }
  }
  // The section properties must be the last child of the body. Page sizes are in twips: 612 points
  // become 12240.
  document += "<w:sectPr><w:pgSz w:w=\"" + std::to_string(truncate_to_u32(page_width * kTwipsPerPoint)) +
              "\" w:h=\"" + std::to_string(truncate_to_u32(page_height * kTwipsPerPoint)) + "\"";
  if (page_width > page_height) document += " w:orient=\"landscape\"";
  document += "/><w:pgMar w:top=\"" + std::string(kMargin) + "\" w:right=\"" + std::string(kMargin) +
              "\" w:bottom=\"" + std::string(kMargin) + "\" w:left=\"" + std::string(kMargin) +
              "\" w:header=\"720\" w:footer=\"720\" w:gutter=\"0\"/></w:sectPr></w:body></w:document>";

  auto package = ZipPackage::create();
  if (!package) return fail(std::move(package.error()));
  const std::pair<std::string, std::string> parts[] = {
      {"[Content_Types].xml", content_types_xml()},
      {"_rels/.rels", package_rels_xml()},
      {"docProps/core.xml", core_xml()},
      {"word/document.xml", std::move(document)},
      {"word/styles.xml", styles_xml(body)},
      {"word/_rels/document.xml.rels", document_rels_xml(pictures.size())},
  };
  // Parts go in by array order, the content types first; the first failure ends the export with no
  // package.
  for (const auto& [name, xml] : parts) {
    if (auto added = package->add(name, xml); !added) return fail(std::move(added.error()));
  }
  // Numbers run from 1 as in the relationships, hence n - 1 as the index.
  for (size_t n = 1; n <= pictures.size(); ++n) {
    if (auto added = package->add("word/media/" + picture_name(n), pictures[n - 1]->png); !added) {
      return fail(std::move(added.error()));
    }
  }
  return package->finish();
}
