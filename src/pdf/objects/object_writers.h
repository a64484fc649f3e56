#pragma once
// Small changes to objects shared by the editing subsystems.

#include <string>
#include <vector>

#include <qpdf/QPDFObjectHandle.hh>

#include "lib/command_error.h"

// A non-empty list becomes the page's "/Annots" array; an empty list removes
// the key. Error: "PDF_EDIT_FAILED" when the page is not a dictionary.
Status set_page_annots(QPDFObjectHandle page, const std::vector<QPDFObjectHandle>& annots);

// Sets key (such as "/CA" or "/ca") to a real written with three decimals.
// The dictionary must be a dictionary.
void set_real_entry(QPDFObjectHandle dict, const std::string& key, float value);
