/*
 * Finds streams whose dictionary and stored bytes match and points their users at one survivor.
 * Streams are visited in id order and reduced to a key of dictionary text and raw data; the first
 * with a given key is kept and later ones go into a map from copy to survivor. That map then
 * drives a rewrite of the objects and the trailer, after which the copies become null. A survivor
 * is never itself a key of the map, so one lookup per reference is enough.
 */
#include "pdf/optimize/duplicate_streams.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// The dictionary's entries but "Length" as sorted "key=value" texts;
// references are written by number, so different values read differently.
std::string entry_texts(QPDFObjectHandle dict) {
  std::vector<std::string> entries;
  for (auto& [key, value] : dict.ditems()) {
    if (key != "/Length") entries.push_back(key + "=" + value.unparse());
  }
  std::ranges::sort(entries);
  std::string joined;
  for (const std::string& entry : entries) {
    joined += entry;
    joined.push_back('\n');
  }
  return joined;
}

// Object streams and cross-reference streams hold the file's own structure, not content, so they
// are left out of the merge.
bool structural(QPDFObjectHandle dict) {
  return dict.getKey("/Type").isNameAndEquals("/ObjStm") || dict.getKey("/Type").isNameAndEquals("/XRef");
}

// Both parts are compared in full, so a hash collision cannot merge two different streams.
struct StreamKey {
  std::string entries;
  std::string data;
  bool operator==(const StreamKey&) const = default;
};

}  // namespace

// Walks with an explicit stack instead of recursion, so deep nesting cannot exhaust the call
// stack. Indirect values are replaced or skipped, not entered: this avoids cycles, and it means
// the caller has to pass each indirect object itself.
void remap_references(QPDF& qpdf, QPDFObjectHandle object, const std::map<QPDFObjGen, QPDFObjGen>& map) {
  std::vector<QPDFObjectHandle> pending{object.isStream() ? object.getDict() : object};
  auto replacement = [&](QPDFObjectHandle value) -> std::optional<QPDFObjectHandle> {
    if (!value.isIndirect()) return std::nullopt;
    auto found = map.find(value.getObjGen());
    if (found == map.end()) return std::nullopt;
    return qpdf.getObject(found->second);
  };
  while (!pending.empty()) {
    QPDFObjectHandle container = std::move(pending.back());
    pending.pop_back();
    if (container.isDictionary()) {
      for (auto& [key, value] : container.ditems()) {
        if (auto other = replacement(value)) container.replaceKey(key, *other);
        else if (!value.isIndirect() && (value.isDictionary() || value.isArray())) pending.push_back(value);
      }
    } else if (container.isArray()) {
      const int count = container.getArrayNItems();
      for (int i = 0; i < count; ++i) {
        QPDFObjectHandle value = container.getArrayItem(i);
        if (auto other = replacement(value)) container.setArrayItem(i, *other);
        else if (!value.isIndirect() && (value.isDictionary() || value.isArray())) pending.push_back(value);
      }
    }
  }
}

uint32_t merge_duplicate_streams(QPDF& qpdf) {
  std::vector<QPDFObjectHandle> streams;
  for (QPDFObjectHandle& object : qpdf.getAllObjects()) {
    if (object.isStream() && !structural(object.getDict())) streams.push_back(object);
  }
  std::ranges::sort(streams, [](QPDFObjectHandle& a, QPDFObjectHandle& b) { return a.getObjGen() < b.getObjGen(); });

  std::unordered_map<size_t, std::vector<std::pair<StreamKey, QPDFObjGen>>> kept;
  std::map<QPDFObjGen, QPDFObjGen> duplicates;
  for (QPDFObjectHandle& stream : streams) {
    std::string data;
    try {
      // The bytes are compared undecoded, so the same content stored under two filters stays as
      // two streams.
      auto raw = stream.getRawStreamData();
      data.assign(reinterpret_cast<const char*>(raw->getBuffer()), raw->getSize());
    } catch (const std::exception&) {
      continue;  // unreadable data is never taken for a copy of anything
    }
    StreamKey key{entry_texts(stream.getDict()), std::move(data)};
    const size_t hash = std::hash<std::string>{}(key.entries) * 31 ^ std::hash<std::string>{}(key.data);
    auto& bucket = kept[hash];
    auto same = std::ranges::find_if(bucket, [&](const auto& entry) { return entry.first == key; });
    if (same != bucket.end()) duplicates[stream.getObjGen()] = same->second;
    else bucket.emplace_back(std::move(key), stream.getObjGen());
  }
  if (duplicates.empty()) return 0;
  for (QPDFObjectHandle& object : qpdf.getAllObjects()) remap_references(qpdf, object, duplicates);
  // The trailer is not an indirect object, so the loop above does not reach it.
  remap_references(qpdf, qpdf.getTrailer(), duplicates);
  for (const auto& [duplicate, original] : duplicates) qpdf.replaceObject(duplicate, QPDFObjectHandle::newNull());
  return static_cast<uint32_t>(duplicates.size());
}
