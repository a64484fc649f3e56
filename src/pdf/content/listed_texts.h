#pragma once
// The texts of all the text objects of a page as PDFium extracts each one
// (FPDFTextObj_GetText with a text page of the whole page), read in one pass
// over the text page's characters. Asking PDFium object by object reads
// every character of the page once per object: minutes on a page of
// thousands of texts. Engine thread only.

#include <string>
#include <vector>

#include "pdf/engine/pdfium_api.h"

// One text per page object index of page (empty where the object is not a
// text), each the text text_object_text gives for the object with
// text_page, a text page of page: the object's characters in the text
// page's order, a line break ("\r\n") where they go on at another height
// after characters of other objects, and the blank the text page puts
// after them when one follows. Without the engine's functions that tell a
// character's object and origin, each object is asked in turn.
std::vector<std::string> page_object_texts(const PdfiumApi& api, FPDF_PAGE page, FPDF_TEXTPAGE text_page);
