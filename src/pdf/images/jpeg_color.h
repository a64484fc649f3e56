#pragma once
// How the samples of a JPEG embedded as it is (a /DCTDecode image XObject
// around the file's own bytes) are to be read, so that every route that
// embeds one shows the same colours.
//
// libjpeg hands back a four-component JPEG's samples as stored, whether or
// not the file has an Adobe APP14 segment, and libjpeg-turbo turns them into
// RGB as Adobe stores CMYK: inverted (red = C x K / 255). Readers of PDF
// (PDFium, poppler, MuPDF) take DCTDecode samples as plain CMYK and never
// look at the segment, so every four-component JPEG gets /Decode
// [1 0 1 0 1 0 1 0]; with it they show the colours libjpeg decodes.

#include <string_view>

#include "pdf/images/jpeg_frame.h"

// The colour space name without its slash: "DeviceGray" for one component,
// "DeviceCMYK" for four, "DeviceRGB" for any other count.
std::string_view jpeg_color_space(const JpegFrame& frame);

// Whether the image XObject needs /Decode [1 0 1 0 1 0 1 0]: for every
// four-component JPEG.
bool jpeg_samples_inverted(const JpegFrame& frame);
