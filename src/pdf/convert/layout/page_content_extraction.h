#pragma once
// Reads one page's raw content for the layout exports: every character
// PDFium reports with its box in view space, size, font and style, and up
// to kMaxPageImages pictures in drawing order, those drawn through form
// XObjects (nested or not) included in the form's place (each at least 8
// points on a side as placed on the page, drawn at most 2400 pixels on its
// longer side, never enlarged), each as the page shows it: the flips and
// quarter turns of its matrix, of the forms around it and of the page's
// /Rotate applied to its pixels (a skewed or freely rotated picture stands
// at the nearest of those), its size the drawn size. Compressed to PNG one
// at a time so that the engine holds one picture's pixels at most. Engine
// thread only; the document, its revision and its history are left as they
// were.

#include <cstdint>

#include "lib/command_error.h"
#include "pdf/convert/layout/page_content.h"
#include "pdf/engine/engine.h"

// The longer side, in pixels, a picture is drawn at most.
inline constexpr double kMaxPictureSide = 2400;
// Pictures narrower or lower than this (in points) are left out.
inline constexpr float kMinPictureSide = 8;

// Errors: "DOCUMENT_NOT_FOUND", "PAGE_OUT_OF_RANGE", "PDFIUM_ERROR" (the
// page or its text cannot be loaded), "ENCODE_FAILED" (a picture's PNG).
// A character or picture that cannot be read fully is taken with what
// could be read, or left out, never failing the page.
Result<PageContent> extract_page_content(Engine& engine, DocumentId doc, uint32_t page);
