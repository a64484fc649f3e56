#pragma once
// Scripts in a form's XFA: the "<script>" elements of its packets (the
// catalog's "/AcroForm" "/XFA", one stream or an array of packet names and
// streams). A viewer that reads XFA runs them as it runs JavaScript actions.

#include <cstdint>
#include <string>
#include <string_view>

#include <qpdf/QPDF.hh>

struct ScriptElements {
  uint32_t count = 0;
  // The XML without them.
  std::string without;
};

// The "<script>" elements of XML text, with or without a namespace prefix
// ("<script>", "<xfa:script/>"), each with everything up to its matching end
// tag; comments, CDATA sections and processing instructions are passed over
// whole. A script element whose end never comes runs to the end of the text.
ScriptElements find_script_elements(std::string_view xml);

// The script elements of every XFA packet that decodes.
uint32_t count_xfa_scripts(QPDF& qpdf);

// Takes the script elements out of every XFA packet that holds some.
void remove_xfa_scripts(QPDF& qpdf);
