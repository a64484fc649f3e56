#include "pdf/rewrite/object_writer.h"

#include <algorithm>
#include <set>
#include <unordered_set>
#include <vector>

#include <qpdf/Pl_Flate.hh>
#include <qpdf/QPDFWriter.hh>

#include "pdf/rewrite/name_spelling.h"
#include "pdf/rewrite/object_layer_call.h"
#include "pdf/rewrite/stream_decoders.h"

namespace {

// Every object number in use, ascending.
std::vector<int> used_numbers(QPDF& qpdf) {
  std::vector<int> numbers;
  for (QPDFObjectHandle& object : qpdf.getAllObjects()) {
    if (object.getObjectID() > 0) numbers.push_back(object.getObjectID());
  }
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  return numbers;
}

// Step 1: a null object under every unused number up to limit.
void fill_number_gaps(QPDF& qpdf, const std::vector<int>& used, int limit) {
  int expected = 1;
  for (const int number : used) {
    if (number > limit) break;
    for (; expected < number; ++expected) qpdf.replaceObject(QPDFObjGen(expected, 0), QPDFObjectHandle::newNull());
    expected = number + 1;
  }
}

}  // namespace

int kept_number_limit(const std::vector<int>& used) {
  const long count = static_cast<long>(used.size());
  const long budget = std::max(count, kFreeNumberAllowance);
  const auto at = [&](long index) { return static_cast<long>(used[static_cast<size_t>(index)]); };
  // Unused numbers below the (kept + 1)-th used number.
  const auto gaps_before = [&](long kept) { return at(kept) - (kept + 1); };
  // The objects after the first kept ones are written as limit + 1, limit + 2
  // ...: one of those is the old number of another of them when the next
  // object's number is not above the last new number.
  const auto collides = [&](long kept) {
    return kept > 0 && kept < count && at(kept) <= at(kept - 1) + (count - kept);
  };
  long kept = 0;
  while (kept < count && gaps_before(kept) <= budget) ++kept;
  // A collision means the next objects lie close: keeping them too costs
  // fewer nulls than there are objects, up to twice the budget in all.
  while (collides(kept) && gaps_before(kept) <= 2 * budget) ++kept;
  while (collides(kept)) --kept;
  return kept == 0 ? 0 : used[static_cast<size_t>(kept - 1)];
}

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
  // Reachable objects written under another number: old id to new number.
  WrittenNumbers moved;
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

// Step 4 and the check of step 5: numbers up to limit must survive.
Written write(QPDF& qpdf, qpdf_object_stream_e object_streams, const std::set<QPDFObjGen>& reachable, int limit,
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
    const int number = writer.getRenumberedObjGen(id).getObj();
    if (number == id.getObj() || qpdf.getObject(id).isNull()) continue;
    written.moved.emplace(id, number);
    if (id.getObj() <= limit) written.numbers_kept = false;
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
    const std::vector<int> used = used_numbers(qpdf);
    const int limit = kept_number_limit(used);
    fill_number_gaps(qpdf, used, limit);
    const std::set<QPDFObjGen> reachable = null_unreachable_and_keep_streams(qpdf);
    const NamesSpelledForWriting spelled(qpdf);
    Written kept = write(qpdf, qpdf_o_preserve, reachable, limit, encryption);
    if (!kept.numbers_kept) kept = write(qpdf, qpdf_o_disable, reachable, limit, encryption);
    *document.written_numbers() = std::move(kept.moved);
    return kept.bytes;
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
    const NamesSpelledForWriting spelled(qpdf);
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
