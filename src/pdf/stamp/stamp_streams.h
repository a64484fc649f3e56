#pragma once
// Stamp streams in a page's "/Contents": each stamp is a content stream of
// its own whose dictionary names its kind under "/QvStamp" (and "/QvLayer"
// "/Behind" when it is drawn under the page's own content), enclosed in
// artifact marked content. The order of a page's streams is kept by
// arrange_page_stamps:
//
//   backgrounds, behind stamps, "q" wrapper, own content, "Q" wrapper, front
//
// where the wrapper pair (dictionary "/QvStamp" "/Wrap") exists only while
// the page has front stamps, so they are drawn from the initial graphics
// state whatever the page's own content leaves set: the pair encloses the
// own content as enclose_page_content does (pdf/objects/enclosed_content.h),
// so an own content with "Q"s it never saved for gets as many more "q"s.
// Object-level; callers run these inside object_layer_call.

#include <optional>
#include <span>
#include <string_view>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include "lib/command_error.h"
#include "pdf/stamp/stamp_model.h"

// The kind of the stream with that id: a stream whose "/QvStamp" is the name
// of a kind. Anything else (no such object, not a stream, "/QvStamp" missing,
// not a name, "/Wrap" or another name) gives none. Never throws.
std::optional<StampKind> stamp_kind_of_stream(QPDF& qpdf, QPDFObjGen id);

// The stream's full content: the kind's marked-content opener, "q", body
// (operator lines, each ending with a line feed), "Q", "EMC".
std::string stamp_content(StampKind kind, std::string_view body);

// Stream data compressed with Flate only when that saves more than the 19
// bytes the "/Filter" entry costs; stored as it is otherwise.
void set_stamp_stream_data(QPDFObjectHandle stream, std::span<const uint8_t> data);

// A new stamp stream in qpdf holding stamp_content(kind, body), marked with
// its kind and, when behind, "/QvLayer" "/Behind". Nothing refers to it yet.
QPDFObjectHandle stamp_stream(QPDF& qpdf, StampKind kind, bool behind, std::string_view body);

// A new uncompressed wrapper stream ("/QvStamp" "/Wrap") holding text (the
// "q" or "Q" lines of an enclosure); its id.
QPDFObjGen wrap_stream(QPDF& qpdf, std::string_view text);

struct NewStamp {
  QPDFObjGen id;
  StampKind kind = StampKind::header;
  bool behind = false;
};

// Rebuilds the page's "/Contents" in the order above: its streams whose kind
// is in remove are dropped, old wrappers always; the new stamps are appended
// to their lists in order (backgrounds to the backgrounds whatever their
// flag); a fresh wrapper pair encloses the own content when front stamps
// remain. Errors: "PDF_REWRITE_FAILED" from reading or writing "/Contents".
Status arrange_page_stamps(QPDF& qpdf, QPDFObjectHandle page, std::span<const NewStamp> stamps,
                           std::span<const StampKind> remove);
