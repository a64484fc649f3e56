#pragma once
// Writing an object-level document so that object numbers survive.
//
// qpdf hands out output numbers in queue order, and with unreferenced
// objects preserved every object is queued first in number order; numbers
// therefore survive exactly when 1..max has no gap and no number carries two
// generations. So the writer
// 1. fills every unused number up to a limit with a null object. The limit
//    is the highest number when the unused numbers below it are few (at
//    most as many as the objects, or kFreeNumberAllowance); otherwise it is
//    where they stop being few (see kept_number_limit), so that a file with
//    one object numbered 2147483647 costs what its objects cost, not two
//    billion nulls. Objects above the limit are written under the numbers
//    that follow it;
// 2. replaces every object that is not reachable from the trailer (the
//    /Encrypt dictionary counts as reachable) with null, which removes its
//    content but keeps its number taken;
// 3. marks every stream to be written as stored (no decoding, no
//    recompression; qpdf would otherwise decode metadata streams);
// 4. writes with unreferenced objects preserved, object streams kept as
//    they are, encryption preserved (never setting a decode level or a
//    stream data mode: in qpdf 11.3 either silently writes the document
//    decrypted), every name spelled so that it reads back as the same bytes
//    (name_spelling.h);
// 5. checks that every reachable object up to the limit kept its number;
//    when object streams of a layout qpdf does not reproduce moved numbers,
//    it writes again without object streams, which keeps them.
// A document with one object number under two generations (a number
// reused after deletion) cannot keep every number in qpdf 11.3; it is
// written all the same, renumbered. Every object written under another
// number is listed in the document's written_numbers(), so that a caller
// can answer the id the object has in the written file.

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "lib/bytes.h"
#include "lib/command_error.h"
#include "pdf/rewrite/object_document.h"

// How the written file is encrypted: as the document was loaded (the
// default), not at all, or with a new AES-256 encryption (revision 6) for
// these passwords and permissions. qpdf draws the new file key from its
// random source (see pdf/security/random_source.h).
struct WriteEncryption {
  enum class Mode { as_loaded, none, aes256 };
  Mode mode = Mode::as_loaded;
  std::string user_password;
  std::string owner_password;
  bool allow_print = true;
  bool allow_copy = true;
  bool allow_edit = true;
};

// Errors: error_code with the writer's text, or with kDecodeLimitText when
// writing needed a decode that reached the limit.
Result<SharedBytes> write_keeping_numbers(ObjectDocument& document, std::string_view error_code,
                                          const WriteEncryption& encryption = {});

// Unused numbers below the limit that step 1 always fills, however few
// objects the document has.
inline constexpr long kFreeNumberAllowance = 1024;

// The highest object number that step 1 keeps, given every number in use
// (ascending, each once): the end of the longest run from the lowest number
// whose unused numbers stay within max(used.size(), kFreeNumberAllowance),
// shortened until the numbers the objects after it receive (limit + 1,
// limit + 2 ...) are none of theirs, so an old id never names another
// object after the save. 0 when every object is renumbered.
int kept_number_limit(const std::vector<int>& used);

// Every indirect object reachable from the trailer, through dictionaries,
// arrays and stream dictionaries.
std::set<QPDFObjGen> reachable_object_ids(QPDF& qpdf);

// Writing for the smallest file, where object numbers need not survive:
// objects nothing reaches are left out, streams are written as stored and
// names spelled as above.
// A document loaded with encryption is encrypted again as loaded and
// written without object streams; any other document, with object_streams,
// gets its objects packed into object streams compressed at zlib level 9
// behind a cross-reference stream (version at least 1.5). Errors:
// error_code with the writer's text.
Result<SharedBytes> write_compact(ObjectDocument& document, bool object_streams, std::string_view error_code);
