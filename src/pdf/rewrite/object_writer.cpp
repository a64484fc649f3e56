#include "pdf/rewrite/object_writer.h"

#include <set>
#include <unordered_set>
#include <vector>

#include <qpdf/Pl_Flate.hh>
#include <qpdf/QPDFWriter.hh>

#include "pdf/rewrite/object_layer_call.h"
#include "pdf/rewrite/stream_decoders.h"

namespace {

// Step 1: a null object under every unused number up to the highest.
void fill_number_gaps(QPDF& qpdf) {
  std::vector<bool> used;
  for (QPDFObjectHandle& object : qpdf.getAllObjects()) {
    const int number = object.getObjectID();
    if (number <= 0) continue;
    if (static_cast<size_t>(number) >= used.size()) used.resize(static_cast<size_t>(number) + 1, false);
    used[static_cast<size_t>(number)] = true;
  }
  for (size_t number = 1; number < used.size(); ++number) {
    if (!used[number]) qpdf.replaceObject(QPDFObjGen(static_cast<int>(number), 0), QPDFObjectHandle::newNull());
  }
}

}  // namespace

std::set<QPDFObjGen> reachable_object_ids(QPDF& qpdf) {
  std::set<QPDFObjGen> reachable;
  std::unordered_set<const QPDFObject*> seen_direct;
  std::vector<QPDFObjectHandle> pending{qpdf.getTrailer()};
  while (!pending.empty()) {
    QPDFObjectHandle object = std::move(pending.back());
    pending.pop_back();
    if (object.isIndirect()) {
      if (!reachable.insert(object.getObjGen()).second) continue;
    } else if ((object.isDictionary() || object.isArray()) && !seen_direct.insert(object.getObjectPtr()).second) {
      continue;  // a direct container met twice (shared, or a loop made by code)
    }
    if (object.isStream()) {
      pending.push_back(object.getDict());
    } else if (object.isDictionary()) {
      for (auto& [key, value] : object.ditems()) pending.push_back(value);
    } else if (object.isArray()) {
      for (auto& item : object.aitems()) pending.push_back(item);
    }
  }
  return reachable;
}

namespace {

std::set<QPDFObjGen> reachable_objects(QPDF& qpdf) { return reachable_object_ids(qpdf); }

// qpdf's writer drops a "/Crypt" entry from a "/Filter" array (it applies
// crypt filters itself) together with the matching "/DecodeParms" entry,
// and in 11.3 throws when there is no "/DecodeParms" array to take it from.
// An array that repeats the parameters (or null) for every filter says the
// same as one value for all of them.
void give_crypt_filters_parameters(QPDFObjectHandle stream) {
  QPDFObjectHandle dict = stream.getDict();
  QPDFObjectHandle filters = dict.getKey("/Filter");
  if (!filters.isArray() || dict.getKey("/DecodeParms").isArray()) return;
  bool crypt = false;
  for (auto& filter : filters.aitems()) crypt = crypt || filter.isNameAndEquals("/Crypt");
  if (!crypt) return;
  QPDFObjectHandle parameters = QPDFObjectHandle::newArray();
  QPDFObjectHandle single = dict.getKey("/DecodeParms");
  for (int i = 0; i < filters.getArrayNItems(); ++i) {
    parameters.appendItem(single.isNull() ? QPDFObjectHandle::newNull() : single.shallowCopy());
  }
  dict.replaceKey("/DecodeParms", parameters);
}

// Steps 2 and 3.
std::set<QPDFObjGen> null_unreachable_and_keep_streams(QPDF& qpdf) {
  std::set<QPDFObjGen> reachable = reachable_objects(qpdf);
  for (QPDFObjectHandle& object : qpdf.getAllObjects()) {
    if (!reachable.contains(object.getObjGen())) {
      if (!object.isNull()) qpdf.replaceObject(object.getObjGen(), QPDFObjectHandle::newNull());
    } else if (object.isStream()) {
      object.setFilterOnWrite(false);
      give_crypt_filters_parameters(object);
    }
  }
  return reachable;
}

struct Written {
  SharedBytes bytes;
  bool numbers_kept = false;
};

// Step 4 and the check of step 5.
void apply_encryption(QPDFWriter& writer, const WriteEncryption& encryption) {
  using Mode = WriteEncryption::Mode;
  if (encryption.mode == Mode::none) writer.setPreserveEncryption(false);
  if (encryption.mode != Mode::aes256) return;
  // The permission bits follow the standard: printing (bits 3 and 12),
  // copying (5), editing (4, 6, 9 and 11); extraction for accessibility
  // (10) is always allowed.
  const bool edit = encryption.allow_edit;
  writer.setR6EncryptionParameters(encryption.user_password.c_str(), encryption.owner_password.c_str(),
                                   /*allow_accessibility=*/true, encryption.allow_copy, /*assemble=*/edit,
                                   /*annotate_and_form=*/edit, /*form_filling=*/edit, /*modify_other=*/edit,
                                   encryption.allow_print ? qpdf_r3p_full : qpdf_r3p_none,
                                   /*encrypt_metadata=*/true);
}

Written write(QPDF& qpdf, qpdf_object_stream_e object_streams, const std::set<QPDFObjGen>& reachable,
              const WriteEncryption& encryption) {
  QPDFWriter writer(qpdf);
  writer.setOutputMemory();
  apply_encryption(writer, encryption);
  writer.setPreserveUnreferencedObjects(true);
  writer.setObjectStreamMode(object_streams);
  writer.setCompressStreams(false);
  writer.write();

  Written written;
  written.numbers_kept = true;
  for (const QPDFObjGen& id : reachable) {
    if (writer.getRenumberedObjGen(id).getObj() != id.getObj() && !qpdf.getObject(id).isNull()) {
      written.numbers_kept = false;
      break;
    }
  }
  auto buffer = writer.getBufferSharedPointer();
  written.bytes = std::make_shared<ByteBuffer>(ByteBuffer::copy_of({buffer->getBuffer(), buffer->getSize()}));
  return written;
}

}  // namespace

Result<SharedBytes> write_keeping_numbers(ObjectDocument& document, std::string_view error_code,
                                          const WriteEncryption& encryption) {
  const DecodeLimitWatch watch;
  auto written = object_layer_call(error_code, [&]() -> Result<SharedBytes> {
    QPDF& qpdf = document.qpdf();
    fill_number_gaps(qpdf);
    const std::set<QPDFObjGen> reachable = null_unreachable_and_keep_streams(qpdf);
    Written first = write(qpdf, qpdf_o_preserve, reachable, encryption);
    if (first.numbers_kept) return first.bytes;
    return write(qpdf, qpdf_o_disable, reachable, encryption).bytes;
  });
  if (written && watch.exceeded()) return fail(error_from_object_layer(error_code, kDecodeLimitText));
  return written;
}

Result<SharedBytes> write_compact(ObjectDocument& document, bool object_streams, std::string_view error_code) {
  const DecodeLimitWatch watch;
  auto written = object_layer_call(error_code, [&]() -> Result<SharedBytes> {
    QPDF& qpdf = document.qpdf();
    const bool encrypted = qpdf.isEncrypted();
    for (QPDFObjectHandle& object : qpdf.getAllObjects()) {
      if (!object.isStream()) continue;
      object.setFilterOnWrite(false);
      give_crypt_filters_parameters(object);
    }
    QPDFWriter writer(qpdf);
    writer.setOutputMemory();
    writer.setPreserveUnreferencedObjects(false);
    if (object_streams && !encrypted) {
      // Object streams and the cross-reference stream are the only data
      // qpdf compresses here (every other stream is written as stored).
      Pl_Flate::setCompressionLevel(9);
      writer.setObjectStreamMode(qpdf_o_generate);
      writer.setCompressStreams(true);
    } else {
      writer.setObjectStreamMode(qpdf_o_disable);
      writer.setCompressStreams(false);
    }
    writer.write();
    auto buffer = writer.getBufferSharedPointer();
    return std::make_shared<ByteBuffer>(ByteBuffer::copy_of({buffer->getBuffer(), buffer->getSize()}));
  });
  if (written && watch.exceeded()) return fail(error_from_object_layer(error_code, kDecodeLimitText));
  return written;
}
