/*
 * Applies the size-reduction passes to a qpdf document in an order that matters. Content usage is
 * collected once, before anything changes, and guides both the image and the font pass. Later
 * steps drop references and compress plain streams, and the sweep for unreachable objects then
 * clears what has been detached.
 */
#include "pdf/optimize/optimize_objects.h"

#include <string>

#include "pdf/optimize/best_flate.h"
#include "pdf/optimize/content_usage.h"
#include "pdf/optimize/duplicate_streams.h"
#include "pdf/optimize/flate_recompression.h"
#include "pdf/optimize/font_subsetting.h"
#include "pdf/optimize/image_recompression.h"
#include "pdf/rewrite/object_writer.h"

namespace {

bool structural(QPDFObjectHandle object) {
  if (object.isStream()) object = object.getDict();
  if (!object.isDictionary()) return false;
  QPDFObjectHandle type = object.getKey("/Type");
  // A linearization dictionary has no /Type, so it is recognised by its key, and only when no type
  // name says otherwise.
  return type.isNameAndEquals("/ObjStm") || type.isNameAndEquals("/XRef") ||
         (!type.isName() && object.hasKey("/Linearized"));
}

}  // namespace

void remove_thumbnails(QPDF& qpdf) {
  for (QPDFObjectHandle page : qpdf.getAllPages()) {
    // This only cuts the reference; the thumbnail object itself stays until
    // remove_unreachable_objects runs.
    if (page.isDictionary()) page.removeKey("/Thumb");
  }
}

void compress_unfiltered_streams(QPDF& qpdf) {
  for (QPDFObjectHandle& stream : qpdf.getAllObjects()) {
    if (!stream.isStream() || structural(stream)) continue;
    QPDFObjectHandle dict = stream.getDict();
    if (dict.hasKey("/Filter")) continue;
    try {
      auto raw = stream.getRawStreamData();
      auto packed = deflate_best({raw->getBuffer(), raw->getSize()});
      // The packed data must save more than 19 bytes, or the stream stays plain: of 100 raw bytes,
      // 80 packed are accepted (99 < 100) and 81 are not.
      if (!packed || packed->size() + 19 >= raw->getSize()) continue;
      stream.replaceStreamData(std::string(packed->begin(), packed->end()), QPDFObjectHandle::newName("/FlateDecode"),
                               QPDFObjectHandle::newNull());
    } catch (const std::exception&) {
      // unreadable data stays as it is
    }
  }
}

uint32_t remove_unreachable_objects(QPDF& qpdf) {
  const auto reachable = reachable_object_ids(qpdf);
  uint32_t removed = 0;
  for (QPDFObjectHandle& object : qpdf.getAllObjects()) {
    // Objects that are already null are passed over, so a second run does not count them again.
    if (reachable.contains(object.getObjGen()) || object.isNull()) continue;
    // File-structure objects are cleared too but left out of the count.
    if (!structural(object)) ++removed;
    qpdf.replaceObject(object.getObjGen(), QPDFObjectHandle::newNull());
  }
  return removed;
}

Result<OptimizeCounts> optimize_objects(QPDF& qpdf, const OptimizeOptions& options, const PassControl& control) {
  OptimizeCounts counts;
  const ContentUsage usage = collect_document_usage(qpdf);
  if (options.images) {
    auto images = recompress_images(qpdf, usage, image_targets(options), options.level == OptimizeLevel::high,
                                    control);
    // A failed image pass ends the run with qpdf partly changed, so the caller must discard the
    // document.
    if (!images) return fail(images.error());
    counts.images = *images;
  }
  if (options.fonts) counts.fonts = subset_fonts(qpdf, usage);
  if (options.dedupe) counts.merged = merge_duplicate_streams(qpdf);
  remove_thumbnails(qpdf);
  compress_unfiltered_streams(qpdf);
  counts.removed = remove_unreachable_objects(qpdf);
  // Last, so that only streams the output keeps are inflated (the ones just
  // compressed carry level 9 in their header and are passed over).
  recompress_flate_streams(qpdf);
  return counts;
}
