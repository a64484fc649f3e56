#include "lib/icu_library.h"

#include <unicode/uvernum.h>

#include "lib/shared_library.h"

namespace {

// ICU renames every function with its major version ("u_charType_72"); the
// macros give the names of the version the headers describe.
#define QV_TEXT_OF(x) #x
// The extra level lets x expand before # turns it into text. QV_TEXT_OF alone would give
// "u_charType" rather than "u_charType_72", and the lookup would ask for the wrong name.
#define QV_EXPANDED_TEXT_OF(x) QV_TEXT_OF(x)
constexpr const char* kIcuLibrary = "libicuuc.so." QV_EXPANDED_TEXT_OF(U_ICU_VERSION_MAJOR_NUM);

bool ascii_space(UChar32 c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }
bool ascii_upper(UChar32 c) { return c >= 'A' && c <= 'Z'; }
bool ascii_lower(UChar32 c) { return c >= 'a' && c <= 'z'; }

UBool fallback_white_space(UChar32 c) { return ascii_space(c); }
UBool fallback_binary_property(UChar32 c, UProperty property) {
  if (property == UCHAR_WHITE_SPACE) return ascii_space(c);
  if (property == UCHAR_ALPHABETIC) return ascii_upper(c) || ascii_lower(c);
  return false;
}
int8_t fallback_char_type(UChar32 c) {
  if (c >= '0' && c <= '9') return U_DECIMAL_DIGIT_NUMBER;
  if (ascii_upper(c)) return U_UPPERCASE_LETTER;
  if (ascii_lower(c)) return U_LOWERCASE_LETTER;
  // Spaces and punctuation end up here too, not only characters outside ASCII.
  return U_UNASSIGNED;
}
UChar32 fallback_to_lower(UChar32 c) { return ascii_upper(c) ? c + ('a' - 'A') : c; }
UBool fallback_is_lower(UChar32 c) { return ascii_lower(c); }
// Hebrew to NKo and their extensions, the presentation forms of Hebrew and
// Arabic, and the historic right-to-left blocks of the supplementary planes.
UCharDirection fallback_char_direction(UChar32 c) {
  // The bounds are inclusive: U+05D0 lies in the first range. Arabic letters get the plain
  // right-to-left class here, not ICU's separate Arabic one.
  const bool right_to_left = (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) ||
                             (c >= 0xFE70 && c <= 0xFEFF) || (c >= 0x10800 && c <= 0x10FFF) ||
                             (c >= 0x1E800 && c <= 0x1EFFF);
  if (right_to_left) return U_RIGHT_TO_LEFT;
  return ascii_upper(c) || ascii_lower(c) ? U_LEFT_TO_RIGHT : U_OTHER_NEUTRAL;
}

IcuApi load_icu() {
  const IcuApi fallback{fallback_white_space, fallback_binary_property, fallback_char_type, fallback_to_lower,
                        fallback_is_lower,    fallback_char_direction};
  void* library = open_shared_library(kIcuLibrary);
  if (!library) return fallback;
  IcuApi api{};
  // The chain stops at the first missing symbol and leaves the later pointers null, so a partly
  // filled table is dropped for the fallback.
  const bool complete =
      resolve_symbol(library, QV_EXPANDED_TEXT_OF(u_isUWhiteSpace), api.is_u_white_space) &&
      resolve_symbol(library, QV_EXPANDED_TEXT_OF(u_hasBinaryProperty), api.has_binary_property) &&
      resolve_symbol(library, QV_EXPANDED_TEXT_OF(u_charType), api.char_type) &&
      resolve_symbol(library, QV_EXPANDED_TEXT_OF(u_tolower), api.to_lower) &&
      resolve_symbol(library, QV_EXPANDED_TEXT_OF(u_islower), api.is_lower) &&
      resolve_symbol(library, QV_EXPANDED_TEXT_OF(u_charDirection), api.char_direction);
  return complete ? api : fallback;
}

#undef QV_EXPANDED_TEXT_OF
#undef QV_TEXT_OF

}  // namespace

const IcuApi& icu_api() {
  // Initialised once even when threads race to the first call; a fallback chosen then stays for
  // the rest of the process.
  static const IcuApi api = load_icu();
  return api;
}
