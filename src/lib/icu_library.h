#pragma once
// ICU's character properties, loaded the first time text asks for one.
// Linking ICU would map and relocate it (and its 30 MB data library) in
// every process at start, the headless driver's one-request runs included.
// The text functions in unicode_text.h are the only users.

#include <unicode/uchar.h>

struct IcuApi {
  UBool (*is_u_white_space)(UChar32 c);
  UBool (*has_binary_property)(UChar32 c, UProperty property);
  int8_t (*char_type)(UChar32 c);
  UChar32 (*to_lower)(UChar32 c);
  UBool (*is_lower)(UChar32 c);
  UCharDirection (*char_direction)(UChar32 c);
};

// The loaded library's functions. Should ICU not load (a broken
// installation), functions that know ASCII alone stand in: text outside
// ASCII then counts as neither white space, letter nor digit.
const IcuApi& icu_api();
