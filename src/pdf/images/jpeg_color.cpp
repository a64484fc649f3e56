/*
 * Derives from the component count alone how an embedded JPEG's samples are to be read.
 */
#include "pdf/images/jpeg_color.h"

std::string_view jpeg_color_space(const JpegFrame& frame) {
  switch (frame.components) {
    case 1: return "DeviceGray";
    case 4: return "DeviceCMYK";
    default: return "DeviceRGB";
  }
}

bool jpeg_samples_inverted(const JpegFrame& frame) { return frame.components == 4; }
