#include "pdf/pages/copied_optional_content.h"

#include <map>
#include <optional>
#include <set>
#include <utility>

namespace {

// Layer lists nest no deeper than this in any document a reader shows.
constexpr int kMaxOrderDepth = 32;

// The groups that came along: source group to its copy in target, and the
// pairs in the order of source's "/OCGs".
struct CopiedGroups {
  std::map<QPDFObjGen, QPDFObjectHandle> by_source;
  std::vector<std::pair<QPDFObjGen, QPDFObjectHandle>> in_order;

  std::optional<QPDFObjectHandle> copy_of(QPDFObjectHandle group) const {
    if (!group.isIndirect()) return std::nullopt;
    auto found = by_source.find(group.getObjGen());
    if (found == by_source.end()) return std::nullopt;
    return found->second;
  }
};

std::vector<QPDFObjectHandle> array_items(QPDFObjectHandle array) {
  return array.isArray() ? array.getArrayAsVector() : std::vector<QPDFObjectHandle>{};
}

bool is_page(QPDFObjectHandle object) {
  return object.isDictionary() && object.getKey("/Type").isNameAndEquals("/Page");
}

// The objects the pages reach (resources, content, annotations and their
// fields, everything below them) without passing through another page.
std::set<QPDFObjGen> reached_objects(const std::vector<QPDFObjectHandle>& pages) {
  std::set<QPDFObjGen> reached;
  std::vector<QPDFObjectHandle> pending;
  for (QPDFObjectHandle page : pages) {
    reached.insert(page.getObjGen());
    for (auto [key, value] : page.ditems()) {
      if (key != "/Parent") pending.push_back(value);
    }
  }
  while (!pending.empty()) {
    QPDFObjectHandle object = pending.back();
    pending.pop_back();
    if (object.isIndirect() && (!reached.insert(object.getObjGen()).second || is_page(object))) continue;
    if (object.isArray()) {
      for (QPDFObjectHandle item : object.aitems()) pending.push_back(item);
    } else if (object.isDictionary() || object.isStream()) {
      for (auto [key, value] : (object.isStream() ? object.getDict() : object).ditems()) pending.push_back(value);
    }
  }
  return reached;
}

// A name, a string or an array of those (a configuration's name, creator,
// intent or list mode, a usage's event or categories) made anew for the
// other document; null for anything else.
QPDFObjectHandle plain_copy(QPDFObjectHandle value) {
  if (value.isName()) return QPDFObjectHandle::newName(value.getName());
  if (value.isString()) return QPDFObjectHandle::newString(value.getStringValue());
  if (!value.isArray()) return QPDFObjectHandle::newNull();
  QPDFObjectHandle copy = QPDFObjectHandle::newArray();
  for (QPDFObjectHandle item : value.aitems()) {
    if (item.isName() || item.isString()) copy.appendItem(plain_copy(item));
  }
  return copy;
}

// The array under key, made (empty) where dict holds none.
QPDFObjectHandle list_at(QPDFObjectHandle dict, const std::string& key) {
  QPDFObjectHandle list = dict.getKey(key);
  if (list.isArray()) return list;
  return dict.replaceKeyAndGetNew(key, QPDFObjectHandle::newArray());
}

void append_all(QPDFObjectHandle list, QPDFObjectHandle items) {
  for (QPDFObjectHandle item : array_items(items)) list.appendItem(item);
}

// The copies of the copied groups a list of groups names, in its order.
QPDFObjectHandle copied_members(QPDFObjectHandle list, const CopiedGroups& groups) {
  QPDFObjectHandle members = QPDFObjectHandle::newArray();
  for (QPDFObjectHandle group : array_items(list)) {
    if (auto copy = groups.copy_of(group)) members.appendItem(*copy);
  }
  return members;
}

// A layer list holding only the copied groups, with its labels; a nested
// list is kept while it holds a group. The second value says whether the
// list holds one. A list stored as an object of its own is read once.
std::pair<QPDFObjectHandle, bool> copied_order(QPDFObjectHandle order, const CopiedGroups& groups, int depth,
                                               std::set<QPDFObjGen>& lists_read) {
  QPDFObjectHandle result = QPDFObjectHandle::newArray();
  bool holds_group = false;
  if (depth > kMaxOrderDepth) return {result, false};
  if (order.isIndirect() && !lists_read.insert(order.getObjGen()).second) return {result, false};
  for (QPDFObjectHandle item : array_items(order)) {
    if (auto copy = groups.copy_of(item)) {
      result.appendItem(*copy);
      holds_group = true;
    } else if (item.isArray()) {
      auto [nested, nested_holds] = copied_order(item, groups, depth + 1, lists_read);
      if (nested_holds) result.appendItem(nested);
      holds_group = holds_group || nested_holds;
    } else if (item.isString()) {
      result.appendItem(plain_copy(item));
    }
  }
  return {result, holds_group};
}

// The states a configuration sets: its base state (none for "/Unchanged",
// which only other configurations than the default may have), then "/ON",
// then "/OFF", as readers apply them.
struct ConfigStates {
  std::optional<bool> base;
  std::set<QPDFObjGen> on;
  std::set<QPDFObjGen> off;

  std::optional<bool> of(QPDFObjGen group) const {
    if (off.contains(group)) return false;
    if (on.contains(group)) return true;
    return base;
  }
};

std::set<QPDFObjGen> listed_ids(QPDFObjectHandle list) {
  std::set<QPDFObjGen> ids;
  for (QPDFObjectHandle item : array_items(list)) {
    if (item.isIndirect()) ids.insert(item.getObjGen());
  }
  return ids;
}

ConfigStates config_states(QPDFObjectHandle config, bool is_default) {
  ConfigStates states;
  QPDFObjectHandle base = config.getKey("/BaseState");
  if (base.isNameAndEquals("/OFF")) states.base = false;
  else if (!base.isNameAndEquals("/Unchanged") || is_default) states.base = true;
  states.on = listed_ids(config.getKey("/ON"));
  states.off = listed_ids(config.getKey("/OFF"));
  return states;
}

// The usage settings ("/AS") of the copied groups: a setting for the same
// event and categories as one target has takes the groups, any other is
// added.
void add_automatic_states(QPDFObjectHandle config, QPDFObjectHandle source_config, const CopiedGroups& groups) {
  for (QPDFObjectHandle usage : array_items(source_config.getKey("/AS"))) {
    if (!usage.isDictionary()) continue;
    QPDFObjectHandle members = copied_members(usage.getKey("/OCGs"), groups);
    if (members.getArrayNItems() == 0) continue;
    QPDFObjectHandle event = plain_copy(usage.getKey("/Event"));
    QPDFObjectHandle category = plain_copy(usage.getKey("/Category"));
    QPDFObjectHandle usages = list_at(config, "/AS");
    bool joined = false;
    for (QPDFObjectHandle existing : usages.aitems()) {
      if (existing.isDictionary() && existing.getKey("/Event").unparseResolved() == event.unparseResolved() &&
          existing.getKey("/Category").unparseResolved() == category.unparseResolved()) {
        append_all(list_at(existing, "/OCGs"), members);
        joined = true;
        break;
      }
    }
    if (!joined) {
      usages.appendItem(QPDFObjectHandle::newDictionary({{"/Event", event}, {"/Category", category}, {"/OCGs", members}}));
    }
  }
}

// Adds what source_config says of the copied groups to config: each
// group's state (in "/ON" or "/OFF" where config's base state would give
// the other one; every state it sets when config is not the default),
// its place in the layer list (where config has one), its radio-button
// groups, locks and usage settings.
void add_config(QPDFObjectHandle config, QPDFObjectHandle source_config, const CopiedGroups& groups, bool is_default) {
  const ConfigStates states = config_states(source_config, is_default);
  const bool base_off = config.getKey("/BaseState").isNameAndEquals("/OFF");
  for (const auto& [source_id, copy] : groups.in_order) {
    const std::optional<bool> state = states.of(source_id);
    if (!state) continue;
    if (*state && (base_off || !is_default)) list_at(config, "/ON").appendItem(copy);
    if (!*state && (!base_off || !is_default)) list_at(config, "/OFF").appendItem(copy);
  }
  if (QPDFObjectHandle order = config.getKey("/Order"); order.isArray()) {
    QPDFObjectHandle source_order = source_config.getKey("/Order");
    if (source_order.isArray()) {
      std::set<QPDFObjGen> lists_read;
      auto [copied, holds_group] = copied_order(source_order, groups, 0, lists_read);
      if (holds_group) append_all(order, copied);
    } else {
      for (const auto& entry : groups.in_order) order.appendItem(entry.second);
    }
  }
  for (QPDFObjectHandle radio_group : array_items(source_config.getKey("/RBGroups"))) {
    QPDFObjectHandle members = copied_members(radio_group, groups);
    if (members.getArrayNItems() > 0) list_at(config, "/RBGroups").appendItem(members);
  }
  QPDFObjectHandle locked = copied_members(source_config.getKey("/Locked"), groups);
  if (locked.getArrayNItems() > 0) append_all(list_at(config, "/Locked"), locked);
  add_automatic_states(config, source_config, groups);
}

// A configuration with source_config's name, creator, intent and list
// mode, and an empty layer list where source_config has a list.
QPDFObjectHandle fresh_config(QPDFObjectHandle source_config) {
  QPDFObjectHandle config = QPDFObjectHandle::newDictionary();
  for (const char* key : {"/Name", "/Creator", "/Intent", "/ListMode"}) {
    QPDFObjectHandle value = plain_copy(source_config.getKey(key));
    if (!value.isNull()) config.replaceKey(key, value);
  }
  if (source_config.getKey("/Order").isArray()) config.replaceKey("/Order", QPDFObjectHandle::newArray());
  return config;
}

bool sets_anything(QPDFObjectHandle config) {
  for (const char* key : {"/ON", "/OFF", "/Order", "/RBGroups", "/Locked", "/AS"}) {
    if (config.getKey(key).isArray() && config.getKey(key).getArrayNItems() > 0) return true;
  }
  return false;
}

// The groups of source's "/OCGs" the copies use, each with its copy. A
// group's copy is the one the pages' copies took (qpdf copies each object
// of a document once); a group they do not use gets a copy here that
// nothing refers to, which is not saved.
CopiedGroups used_groups(QPDF& target, QPDFObjectHandle properties, const std::vector<QPDFObjectHandle>& copies) {
  const std::set<QPDFObjGen> reached = reached_objects(copies);
  CopiedGroups groups;
  for (QPDFObjectHandle group : array_items(properties.getKey("/OCGs"))) {
    if (!group.isIndirect() || !group.isDictionary() || groups.by_source.contains(group.getObjGen())) continue;
    QPDFObjectHandle copy = target.copyForeignObject(group);
    if (!copy.isIndirect() || !reached.contains(copy.getObjGen())) continue;
    groups.by_source.emplace(group.getObjGen(), copy);
    groups.in_order.emplace_back(group.getObjGen(), copy);
  }
  return groups;
}

}  // namespace

void carry_optional_content(QPDF& target, QPDF& source, const std::vector<QPDFObjectHandle>& copies) {
  QPDFObjectHandle properties = source.getRoot().getKey("/OCProperties");
  if (!properties.isDictionary()) return;
  const CopiedGroups groups = used_groups(target, properties, copies);
  if (groups.in_order.empty()) return;

  QPDFObjectHandle source_default = properties.getKey("/D");
  if (!source_default.isDictionary()) source_default = QPDFObjectHandle::newDictionary();
  QPDFObjectHandle root = target.getRoot();
  QPDFObjectHandle target_properties = root.getKey("/OCProperties");
  if (!target_properties.isDictionary()) {
    target_properties = target.makeIndirectObject(QPDFObjectHandle::newDictionary());
    target_properties.replaceKey("/D", fresh_config(source_default));
    root.replaceKey("/OCProperties", target_properties);
  }
  QPDFObjectHandle listed = list_at(target_properties, "/OCGs");
  const std::set<QPDFObjGen> already = listed_ids(listed);
  for (const auto& entry : groups.in_order) {
    if (!already.contains(entry.second.getObjGen())) listed.appendItem(entry.second);
  }
  QPDFObjectHandle target_default = target_properties.getKey("/D");
  if (!target_default.isDictionary()) {
    target_default = target_properties.replaceKeyAndGetNew("/D", QPDFObjectHandle::newDictionary());
  }
  add_config(target_default, source_default, groups, true);

  for (QPDFObjectHandle alternate : array_items(properties.getKey("/Configs"))) {
    if (!alternate.isDictionary()) continue;
    QPDFObjectHandle config = fresh_config(alternate);
    config.replaceKey("/BaseState", QPDFObjectHandle::newName("/Unchanged"));
    add_config(config, alternate, groups, false);
    if (sets_anything(config)) list_at(target_properties, "/Configs").appendItem(config);
  }
}
