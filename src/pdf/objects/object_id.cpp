/*
 * Turns the text of an object id into a number pair and back, a qpdf reference into such a pair,
 * and a pair into the object it names. The pairs are unsigned while qpdf counts in int, so the
 * conversions check the range in both directions. Parsing lets the number 0 through; the two
 * lookups refuse it.
 */
#include "pdf/objects/object_id.h"

#include <charconv>
#include <limits>
#include <vector>

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

template <class T>
std::optional<T> parse_unsigned(std::string_view word) {
  // std::from_chars takes no plus sign itself, so one is dropped here; a second one makes the word
  // invalid.
  if (!word.empty() && word.front() == '+') word.remove_prefix(1);
  if (word.empty()) return std::nullopt;
  T value{};
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  // The whole word must be used up: "12x" stops at the x and gives none, and so does a value too
  // large for T.
  if (error != std::errc() || end != word.data() + word.size()) return std::nullopt;
  return value;
}

}  // namespace

Result<ObjectId> parse_object_id(std::string_view text) {
  std::vector<std::string_view> words;
  for (size_t at = 0; at < text.size() && words.size() < 2;) {
    while (at < text.size() && is_space(text[at])) ++at;
    const size_t start = at;
    while (at < text.size() && !is_space(text[at])) ++at;
    if (at > start) words.push_back(text.substr(start, at - start));
  }
  if (words.empty()) return fail(command_error("ANNOTATION_NOT_FOUND"));
  const auto number = parse_unsigned<uint32_t>(words[0]);
  if (!number) return fail(command_error("ANNOTATION_NOT_FOUND"));
  // A bad generation is no error: "12 70000" and "12 R" both give 12 0.
  const auto generation = words.size() > 1 ? parse_unsigned<uint16_t>(words[1]) : std::nullopt;
  return ObjectId{*number, generation.value_or(0)};
}

std::string object_id_text(ObjectId id) {
  return std::to_string(id.number) + " " + std::to_string(id.generation);
}

std::optional<ObjectId> reference_id(QPDFObjectHandle object) {
  if (!object.isIndirect()) return std::nullopt;
  const QPDFObjGen id = object.getObjGen();
  if (id.getObj() <= 0 || id.getGen() < 0 || id.getGen() > std::numeric_limits<uint16_t>::max()) {
    return std::nullopt;
  }
  return ObjectId{static_cast<uint32_t>(id.getObj()), static_cast<uint16_t>(id.getGen())};
}

std::optional<QPDFObjectHandle> object_by_id(QPDF& qpdf, ObjectId id) {
  if (id.number == 0 || id.number > static_cast<uint32_t>(std::numeric_limits<int>::max())) return std::nullopt;
  // The named generation is tried first, then 0: for "12 3" the object 12 3 wins, and 12 0 is
  // taken when that one is null.
  for (int generation : {static_cast<int>(id.generation), 0}) {
    QPDFObjectHandle object = qpdf.getObject(static_cast<int>(id.number), generation);
    if (!object.isNull()) return object;
  }
  return std::nullopt;
}

std::optional<QPDFObjectHandle> exact_object_by_id(QPDF& qpdf, ObjectId id) {
  if (id.number == 0 || id.number > static_cast<uint32_t>(std::numeric_limits<int>::max())) return std::nullopt;
  QPDFObjectHandle object = qpdf.getObject(static_cast<int>(id.number), static_cast<int>(id.generation));
  if (object.isNull()) return std::nullopt;
  return object;
}
