/*
 * Writes annotation lists and real numbers into existing dictionaries, changing the objects in
 * place. Failures in writing a list come back as a Status; set_real_entry has no such wrapper.
 */
#include "pdf/objects/object_writers.h"

#include "pdf/objects/pdf_number.h"
#include "pdf/rewrite/object_layer_call.h"

Status set_page_annots(QPDFObjectHandle page, const std::vector<QPDFObjectHandle>& annots) {
  return object_layer_call("PDF_EDIT_FAILED", [&]() -> Status {
    if (!page.isDictionary()) {
      return fail(error_from_object_layer("PDF_EDIT_FAILED", "page object " + page.getObjGen().unparse(' ') +
                                                                 " is not a dictionary"));
    }
    if (annots.empty()) {
      page.removeKey("/Annots");
    } else {
      page.replaceKey("/Annots", QPDFObjectHandle::newArray(annots));
    }
    return {};
  });
}

void set_real_entry(QPDFObjectHandle dict, const std::string& key, float value) {
  // Always a real token: a whole value is written "1.0", not the integer "1".
  std::string text = format_pdf_number(value);
  // NaN, infinities and values that round to zero arrive as "0" and are written "0.0"; 0.5 already
  // has its point and stays "0.5".
  if (text.find('.') == std::string::npos) text += ".0";
  dict.replaceKey(key, QPDFObjectHandle::newReal(text));
}
