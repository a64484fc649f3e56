/*
 * Re-encodes the images that the content walk measured, one at a time. Each goes through checks
 * that can end it early, then is decoded, shrunk if its resolution is well above the target,
 * encoded as a new stream object and weighed against the old one. A winner takes over the old
 * object's id, so existing references lead to it; a loser is replaced by null. The soft mask is
 * dealt with before the image itself, so a mask that cannot be resampled leaves the old image in
 * place.
 */
#include "pdf/optimize/image_recompression.h"

#include <algorithm>
#include <cmath>

#include "pdf/images/color_space_components.h"
#include "pdf/images/image_stream_codec.h"
#include "pdf/optimize/image_resample.h"

namespace {

constexpr uint64_t kMinimumSide = 16;

// Limited to grey and RGB kinds, whose samples can be averaged and coded as JPEG. An Indexed space
// fails here: its samples are palette positions, and the mean of two names an unrelated colour.
bool supported_color_space(QPDFObjectHandle space) {
  if (space.isName()) {
    const std::string name = space.getName();
    return name == "/DeviceRGB" || name == "/DeviceGray" || name == "/CalRGB" || name == "/CalGray";
  }
  if (!space.isArray() || space.getArrayNItems() == 0) return false;
  if (!space.getArrayItem(0).isNameAndEquals("/ICCBased")) return false;
  const auto components = color_space_components(space);
  return components == 1u || components == 3u;
}

// An unreadable stream counts as 0 bytes; for the old image this makes the limit 0, which no new
// stream can be below.
uint64_t stored_length(QPDFObjectHandle stream) {
  try {
    return stream.getRawStreamData()->getSize();
  } catch (const std::exception&) {
    return 0;
  }
}

// Puts the new stream's dictionary and data under the old stream's id and
// drops the new object.
void replace_stream(QPDF& qpdf, QPDFObjectHandle old_stream, QPDFObjectHandle new_stream) {
  const QPDFObjGen old_id = old_stream.getObjGen();
  const QPDFObjGen new_id = new_stream.getObjGen();
  qpdf.swapObjects(old_id, new_id);
  qpdf.replaceObject(new_id, QPDFObjectHandle::newNull());
}

// 72 user-space units make an inch, so 1200 pixels over 288 units give 300 dpi. The lower
// direction is taken, so that scaling both alike brings neither below the target.
float effective_resolution(const DecodedImage& image, const DisplayedSize& size) {
  const float across = static_cast<float>(image.width) / std::max(size.width / 72.0f, 0.001f);
  const float down = static_cast<float>(image.height) / std::max(size.height / 72.0f, 0.001f);
  if (std::isnan(across)) return down;
  if (std::isnan(down)) return across;
  return std::min(across, down);
}

uint64_t scaled_side(uint64_t side, float scale) {
  return std::max<uint64_t>(1, static_cast<uint64_t>(std::llround(static_cast<double>(side) * scale)));
}

// One candidate image: true when it was replaced.
bool recompress_image(QPDF& qpdf, QPDFObjGen id, const DisplayedSize& size, const ImageTargets& targets,
                      bool high_level) {
  QPDFObjectHandle image = qpdf.getObject(id);
  if (!image.isStream()) return false;
  QPDFObjectHandle dict = image.getDict();
  if (dict.getKey("/ImageMask").isBool() && dict.getKey("/ImageMask").getBoolValue()) return false;
  if (!supported_color_space(dict.getKey("/ColorSpace"))) return false;
  // A colour-key mask names exact sample values: lossy coding would move
  // pixels into or out of the transparent range.
  if (dict.getKey("/Mask").isArray()) return false;

  auto decoded = decode_image(qpdf, image);
  if (!decoded || decoded->bits != 8 || decoded->width < kMinimumSide || decoded->height < kMinimumSide) {
    return false;
  }
  // Keeps a short sample buffer away from the resampler and the encoder.
  const auto expected = image_sample_bytes(decoded->width, decoded->height, decoded->components, 8);
  if (!expected || decoded->samples.size() < *expected) return false;

  const float eff = effective_resolution(*decoded, size);
  // The factor leaves slack: for a target of 150, an image at 190 dpi keeps its size, while one at
  // 300 dpi is scaled by 0.5.
  const bool resample = eff > 1.3f * targets.dpi;
  DecodedImage samples;
  if (resample) {
    const float scale = targets.dpi / eff;
    samples = resample_box(*decoded, scaled_side(decoded->width, scale), scaled_side(decoded->height, scale));
  } else {
    // At the high level an image that keeps its size is coded again only if it was JPEG already.
    if (high_level && !decoded->from_jpeg) return false;
    samples = std::move(*decoded);
  }

  QPDFObjectHandle new_dict = dict.shallowCopy();
  new_dict.removeKey("/SMask");
  auto encoded = encode_image_stream(qpdf, new_dict, samples, true, static_cast<uint8_t>(targets.quality));
  if (!encoded) return false;

  const uint64_t old_length = stored_length(image);
  // The new data has to be shorter than this: for 100000 old bytes, below 100000 after
  // downsampling, 90000 for a JPEG and 50000 otherwise.
  uint64_t limit = old_length / 2;
  if (resample) limit = old_length;
  else if (dict.getKey("/Filter").isNameAndEquals("/DCTDecode")) limit = old_length * 9 / 10;
  if (stored_length(*encoded) >= limit) {
    qpdf.replaceObject(encoded->getObjGen(), QPDFObjectHandle::newNull());
    return false;
  }

  QPDFObjectHandle mask = dict.getKey("/SMask");
  if (mask.isIndirect()) {
    encoded->getDict().replaceKey("/SMask", mask);
    if (resample) {
      auto smaller_mask = resample_smask(qpdf, mask, samples.width, samples.height);
      if (!smaller_mask) {
        qpdf.replaceObject(encoded->getObjGen(), QPDFObjectHandle::newNull());
        return false;
      }
      // The smaller mask takes the old mask's id, so the reference set above still leads to it.
      replace_stream(qpdf, mask, *smaller_mask);
    }
  }
  replace_stream(qpdf, image, *encoded);
  return true;
}

}  // namespace

Result<uint32_t> recompress_images(QPDF& qpdf, const ContentUsage& usage, const ImageTargets& targets,
                                   bool high_level, const PassControl& control) {
  const auto total = static_cast<uint32_t>(std::max<size_t>(1, usage.image_sizes.size()));
  uint32_t done = 0;
  uint32_t replaced = 0;
  for (const auto& [id, size] : usage.image_sizes) {
    // Images replaced before a cancellation stay replaced in qpdf.
    if (control.cancelled()) return fail(command_error("CANCELLED"));
    // An image also drawn where its size is unknown keeps its resolution.
    if (!usage.unsized_images.contains(id)) {
      try {
        if (recompress_image(qpdf, id, size, targets, high_level)) ++replaced;
      } catch (const std::exception&) {
        // an image the object layer cannot read stays as it is
      }
    }
    control.progress(++done, total);
  }
  return replaced;
}
