#pragma once
// Reading objects the same way in every editing subsystem. None of these
// fail: a missing key, a wrong type or a reference that leads nowhere gives
// none, an empty list or empty text.
//
// qpdf follows references itself: a handle to an indirect object answers as
// the object it names (isIndirect() tells that it came from a reference, and
// storing it stores the reference), and a reference that leads nowhere reads
// as null. So there is no separate "dereference" step here. Keys are written
// with their leading slash ("/Rect"), as qpdf writes them.

#include <optional>
#include <string>
#include <vector>

#include <qpdf/QPDFObjectHandle.hh>

#include "pdf/objects/pdf_box.h"

// An integer (to the nearest float) or a real; nothing else is a number.
std::optional<float> number_value(QPDFObjectHandle object);
// The numbers among an array's elements, in order; empty for a non-array.
std::vector<float> number_array(QPDFObjectHandle object);

std::optional<QPDFObjectHandle> dict_get_resolved(QPDFObjectHandle dict, const std::string& key);
std::optional<QPDFObjectHandle> dict_get_dict(QPDFObjectHandle dict, const std::string& key);
// A name's bytes without the slash, read as UTF-8 (invalid sequences become
// U+FFFD).
std::optional<std::string> dict_get_name(QPDFObjectHandle dict, const std::string& key);
std::optional<float> dict_get_number(QPDFObjectHandle dict, const std::string& key);
std::vector<float> dict_get_numbers(QPDFObjectHandle dict, const std::string& key);

// The key's value in the dictionary or the nearest of its "/Parent"
// ancestors that has it; at most 64 dictionaries are examined.
std::optional<QPDFObjectHandle> inherited_value(QPDFObjectHandle dict, const std::string& key);
// An inherited array of exactly four numbers (others skipped) as a box with
// its corners in order.
std::optional<PdfBox> inherited_box(QPDFObjectHandle dict, const std::string& key);

// A copy of the page's "/Annots" array (references stay references); empty
// when the page or the array is missing.
std::vector<QPDFObjectHandle> page_annots(QPDFObjectHandle page);

// A name's bytes without the slash.
std::optional<std::string> name_string(QPDFObjectHandle object);
// A name read as UTF-8, a string as a PDF text string, empty otherwise.
std::string object_text(QPDFObjectHandle object);
