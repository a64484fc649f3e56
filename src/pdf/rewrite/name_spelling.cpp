/*
 * Rewrites names into the form the file must contain, either in one object's text or across a
 * whole document while a guard object lives. spelled_copy works out a replacement without touching
 * its input, spell_in swaps it into the container and records the old value, and the destructor
 * undoes the records last to first. Spelling must happen only once: the "#" it adds would itself
 * be spelled again, "#23" becoming "#2323", so two guards must not overlap on one document.
 */
#include "pdf/rewrite/name_spelling.h"

#include <exception>
#include <map>
#include <optional>

namespace {

// qpdf's parser nests no deeper; a loop of direct objects made by code ends here.
constexpr int kMaxNesting = 500;

bool is_regular(unsigned char c) {
  return c >= 33 && c <= 126 && std::string_view("#()<>[]{}/%").find(static_cast<char>(c)) == std::string_view::npos;
}

// qpdf 11.3 writes "#" bare; a later one may spell it itself.
bool writer_spells_number_sign() {
  // Asks the linked qpdf itself, once per process, instead of going by a version number.
  static const bool spells = QPDFObjectHandle::newName("/#").unparse() == "/#23";
  return spells;
}

// Whether qpdf's writer would write the name wrong: it holds "#" or a zero
// byte after its leading "/".
bool misspelled_by_writer(const std::string& name) {
  // The search starts after the slash, and the explicit length 2 is what keeps the zero byte in
  // the set.
  return name.find_first_of(std::string_view("#\0", 2), 1) != std::string::npos;
}

// A copy of a direct object in which every name the writer would write
// wrong holds its spelling; none when it holds no such name. References are
// left alone: their objects are spelled on their own.
std::optional<QPDFObjectHandle> spelled_copy(QPDFObjectHandle object, int depth) {
  if (depth > kMaxNesting || object.isIndirect()) return std::nullopt;
  if (object.isName()) {
    const std::string name = object.getName();
    if (!misspelled_by_writer(name)) return std::nullopt;
    return QPDFObjectHandle::newName(name_spelling(name));
  }
  if (object.isArray()) {
    std::vector<QPDFObjectHandle> items = object.getArrayAsVector();
    bool changed = false;
    for (QPDFObjectHandle& item : items) {
      if (auto spelled = spelled_copy(item, depth + 1)) {
        item = *spelled;
        changed = true;
      }
    }
    if (!changed) return std::nullopt;
    return QPDFObjectHandle::newArray(items);
  }
  if (object.isDictionary()) {
    std::map<std::string, QPDFObjectHandle> entries;
    bool changed = false;
    for (auto& [key, value] : object.ditems()) {
      auto spelled = spelled_copy(value, depth + 1);
      const bool key_changed = misspelled_by_writer(key);
      changed = changed || spelled || key_changed;
      // Values that needed no change go into the new dictionary as the same handles; only changed
      // ones are copies.
      entries.emplace(key_changed ? name_spelling(key) : key, spelled ? *spelled : value);
    }
    if (!changed) return std::nullopt;
    return QPDFObjectHandle::newDictionary(entries);
  }
  return std::nullopt;
}

}  // namespace

std::string name_spelling(std::string_view name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "/";
  for (size_t i = name.starts_with('/') ? 1 : 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c == 0) {
      out += '#';
    } else if (is_regular(c)) {
      out += static_cast<char>(c);
    } else {
      out += '#';
      // High half first: "/A B#" becomes "/A#20B#23", since a space is 0x20 and "#" is 0x23.
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string written_object_text(QPDFObjectHandle object) {
  if (writer_spells_number_sign()) return object.unparse();
  // An indirect object gets no copy here and is written as its reference.
  return spelled_copy(object, 0).value_or(object).unparse();
}

NamesSpelledForWriting::NamesSpelledForWriting(QPDF& qpdf) {
  if (writer_spells_number_sign()) return;
  // The trailer is not one of the numbered objects, so the loop below would not reach it.
  spell_in(qpdf.getTrailer());
  for (QPDFObjectHandle& object : qpdf.getAllObjects()) spell_in(object);
}

NamesSpelledForWriting::~NamesSpelledForWriting() {
  for (auto entry = replaced_.rbegin(); entry != replaced_.rend(); ++entry) {
    // Caught entry by entry: an exception must not leave a destructor, and one failed entry does
    // not keep the others from being put back.
    try {
      if (entry->original_key.empty()) {
        entry->container.setArrayItem(entry->index, entry->original);
      } else {
        if (entry->written_key != entry->original_key) entry->container.removeKey(entry->written_key);
        entry->container.replaceKey(entry->original_key, entry->original);
      }
    } catch (const std::exception&) {  // the document is being given up
    }
  }
}

void NamesSpelledForWriting::spell_in(QPDFObjectHandle container) {
  if (container.isStream()) container = container.getDict();
  if (container.isArray()) {
    const int count = container.getArrayNItems();
    for (int i = 0; i < count; ++i) {
      QPDFObjectHandle item = container.getArrayItem(i);
      // Only the outermost item is swapped. Direct containers nested in it were copied, not
      // edited, so putting the item back restores everything below it.
      if (auto spelled = spelled_copy(item, 1)) {
        replaced_.push_back({container, "", "", i, item});
        container.setArrayItem(i, *spelled);
      }
    }
    return;
  }
  if (!container.isDictionary()) return;
  // Changes are gathered before any is applied, so the walk sees the dictionary as it was.
  std::vector<std::pair<Replaced, QPDFObjectHandle>> changes;
  for (auto& [key, value] : container.ditems()) {
    auto spelled = spelled_copy(value, 1);
    const bool key_changed = misspelled_by_writer(key);
    if (!spelled && !key_changed) continue;
    changes.push_back({{container, key, key_changed ? name_spelling(key) : key, 0, value}, spelled.value_or(value)});
  }
  for (auto& [entry, written] : changes) {
    // A respelled key is a different key to qpdf, so the old one has to go or the entry would be
    // written twice.
    if (entry.written_key != entry.original_key) container.removeKey(entry.original_key);
    container.replaceKey(entry.written_key, written);
    replaced_.push_back(std::move(entry));
  }
}
