/*
 * Builds stamp streams and keeps a page's content streams in drawing order. stamp_stream encloses
 * a body in marked content, marks the dictionary and stores the bytes through
 * set_stamp_stream_data; the caller then hands the new object's id to arrange_page_stamps, which
 * links it into a page. The only record of stamps is in the PDF itself: the "/QvStamp" and
 * "/QvLayer" entries written here are what later calls read to sort the streams they find.
 */
#include "pdf/stamp/stamp_streams.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include <qpdf/Buffer.hh>

#include "lib/bytes.h"
#include "pdf/objects/enclosed_content.h"
#include "pdf/rewrite/page_content.h"

namespace {

constexpr size_t kFilterEntryCost = 19;

// Headers, page numbers and Bates numbers share the default opener, so the marked content cannot
// tell them apart; only "/QvStamp" does.
std::string_view opener(StampKind kind) {
  switch (kind) {
    case StampKind::watermark: return "/Artifact <</Type /Pagination /Subtype /Watermark>> BDC";
    case StampKind::background: return "/Artifact <</Type /Background>> BDC";
    default: return "/Artifact <</Type /Pagination /Subtype /Header>> BDC";
  }
}

std::shared_ptr<Buffer> to_buffer(std::span<const uint8_t> bytes) {
  auto buffer = std::make_shared<Buffer>(bytes.size());
  if (!bytes.empty()) std::memcpy(buffer->getBuffer(), bytes.data(), bytes.size());
  return buffer;
}

std::span<const uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// The "/QvStamp" name of a stream object, without the slash; none when the
// object is no stream or the entry is not a name.
std::optional<std::string> stamp_mark(QPDFObjectHandle object) {
  if (!object.isStream()) return std::nullopt;
  QPDFObjectHandle mark = object.getDict().getKey("/QvStamp");
  if (!mark.isName()) return std::nullopt;
  return mark.getName().substr(1);
}

bool is_behind(QPDFObjectHandle stream) {
  QPDFObjectHandle layer = stream.getDict().getKey("/QvLayer");
  return layer.isName() && layer.getName() == "/Behind";
}

}  // namespace

std::optional<StampKind> stamp_kind_of_stream(QPDF& qpdf, QPDFObjGen id) {
  // An exception while reading the object counts as no stamp, so one unreadable stream does not
  // end a listing or removal.
  try {
    auto mark = stamp_mark(qpdf.getObject(id));
    if (!mark) return std::nullopt;
    return stamp_kind_from_pdf_name(*mark);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::string stamp_content(StampKind kind, std::string_view body) {
  std::string content(opener(kind));
  content += "\nq\n";
  content += body;
  // "Q" follows the body directly: a body whose last line lacks its line feed would end in "ETQ"
  // instead of two operators.
  content += "Q\nEMC\n";
  return content;
}

void set_stamp_stream_data(QPDFObjectHandle stream, std::span<const uint8_t> data) {
  // compressBound gives the worst-case length, so the buffer is large enough; compress2 then
  // overwrites size with the length really used.
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  Bytes compressed(size);
  // The order of the tests matters, as size is the compressed length only once compress2 has
  // succeeded. For 100 bytes of data, 80 compressed bytes are accepted (80 + 19 = 99), while 81
  // only tie and the data is stored plain.
  const bool smaller = !data.empty() &&
                       compress2(compressed.data(), &size, data.data(), static_cast<uLong>(data.size()),
                                 Z_DEFAULT_COMPRESSION) == Z_OK &&
                       size + kFilterEntryCost < data.size();
  if (smaller) {
    compressed.resize(size);
    stream.replaceStreamData(to_buffer(compressed), QPDFObjectHandle::newName("/FlateDecode"),
                             QPDFObjectHandle::newNull());
  } else {
    stream.replaceStreamData(to_buffer(data), QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
    stream.getDict().removeKey("/Filter");
  }
  stream.getDict().removeKey("/DecodeParms");
}

QPDFObjectHandle stamp_stream(QPDF& qpdf, StampKind kind, bool behind, std::string_view body) {
  QPDFObjectHandle stream = qpdf.newStream();
  stream.getDict().replaceKey("/QvStamp", QPDFObjectHandle::newName("/" + std::string(stamp_kind_pdf_name(kind))));
  if (behind) stream.getDict().replaceKey("/QvLayer", QPDFObjectHandle::newName("/Behind"));
  set_stamp_stream_data(stream, as_bytes(stamp_content(kind, body)));
  return stream;
}

QPDFObjGen wrap_stream(QPDF& qpdf, std::string_view text) {
  QPDFObjectHandle stream = qpdf.newStream();
  // "Wrap" is not the name of a kind, so stamp_kind_of_stream gives none for wrappers, and listing
  // and removal pass over them.
  stream.getDict().replaceKey("/QvStamp", QPDFObjectHandle::newName("/Wrap"));
  stream.replaceStreamData(to_buffer(as_bytes(text)), QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
  stream.getDict().removeKey("/Filter");
  return stream.getObjGen();
}

Status arrange_page_stamps(QPDF& qpdf, QPDFObjectHandle page, std::span<const NewStamp> stamps,
                           std::span<const StampKind> remove) {
  auto ids = page_content_ids(page);
  if (!ids) return fail(std::move(ids.error()));

  // The page's streams are sorted into four lists, each keeping its order, and joined again below.
  // Later streams paint over earlier ones, so the order of joining decides what covers what.
  std::vector<QPDFObjGen> backgrounds, behind, own, front;
  for (const QPDFObjGen& id : *ids) {
    if (auto kind = stamp_kind_of_stream(qpdf, id); kind && std::ranges::find(remove, *kind) != remove.end()) {
      continue;
    }
    std::optional<std::string> mark;
    QPDFObjectHandle object;
    try {
      object = qpdf.getObject(id);
      mark = stamp_mark(object);
    } catch (const std::exception&) {
      mark.reset();
    }
    // A stream without a mark, or one that could not be read, is taken as the page's own content
    // and stays.
    if (!mark) {
      own.push_back(id);
      continue;
    }
    // Old wrappers are left out on each call and made anew when needed; keeping them would nest
    // one more pair with every stamp added.
    if (*mark == "Wrap") continue;
    auto kind = stamp_kind_from_pdf_name(*mark);
    // A mark that names no known kind is kept as own content rather than lost.
    if (!kind) own.push_back(id);
    else if (*kind == StampKind::background) backgrounds.push_back(id);
    else if (is_behind(object)) behind.push_back(id);
    else front.push_back(id);
  }
  for (const NewStamp& stamp : stamps) {
    if (stamp.kind == StampKind::background) backgrounds.push_back(stamp.id);
    else if (stamp.behind) behind.push_back(stamp.id);
    else front.push_back(stamp.id);
  }

  std::vector<QPDFObjGen> contents = backgrounds;
  contents.insert(contents.end(), behind.begin(), behind.end());
  // Taking off the last front stamp therefore also takes the wrapper pair off. Backgrounds and
  // behind stamps need no pair, as each saves and restores the graphics state itself.
  if (front.empty()) {
    contents.insert(contents.end(), own.begin(), own.end());
  } else {
    const std::vector<QPDFObjGen> enclosed =
        enclose_page_content(qpdf, page, own, [&](std::string_view text) { return wrap_stream(qpdf, text); });
    contents.insert(contents.end(), enclosed.begin(), enclosed.end());
    contents.insert(contents.end(), front.begin(), front.end());
  }
  return set_page_contents(page, contents);
}
