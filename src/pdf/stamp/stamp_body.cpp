/*
 * Supplies the fill colour operator and the displayed page dimensions that stamp bodies are built
 * from.
 */
#include "pdf/stamp/stamp_body.h"

#include <utility>

#include "pdf/content/content_geometry.h"

std::string fill_color_line(const RgbColor& color) {
  return format_content_number(color.r) + " " + format_content_number(color.g) + " " +
         format_content_number(color.b) + " rg\n";
}

DisplayedSize displayed_size(const PageGeometry& geometry) {
  DisplayedSize size{geometry.box.x1 - geometry.box.x0, geometry.box.y1 - geometry.box.y0};
  // A 612 by 792 box becomes 792 by 612 at 90; at 180 it stays as stored.
  if (geometry.rotation == 90 || geometry.rotation == 270) std::swap(size.width, size.height);
  return size;
}
