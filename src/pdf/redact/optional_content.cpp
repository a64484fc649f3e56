/*
 * Decides what optional content is hidden when the document opens. hidden_groups gathers the ids
 * of the groups that are off, and oc_hidden checks a value against that set: a group by its id, a
 * membership dictionary through expression_shows and, failing that, policy_hides. Groups are
 * matched by object id, so a direct object cannot stand for one.
 */
#include "pdf/redact/optional_content.h"

#include <optional>
#include <vector>

namespace {

// Nesting of visibility expressions beyond this is taken as malformed.
constexpr int kMaxExpressionDepth = 32;

// Direct items have no id and are passed over, so they do not count as members in a policy either.
std::vector<QPDFObjGen> array_reference_ids(QPDFObjectHandle array) {
  std::vector<QPDFObjGen> ids;
  if (!array.isArray()) return ids;
  for (auto& item : array.aitems()) {
    if (item.isIndirect()) ids.push_back(item.getObjGen());
  }
  return ids;
}

std::set<QPDFObjGen> reference_id_set(QPDFObjectHandle dict, const std::string& key) {
  auto ids = array_reference_ids(dict.getKey(key));
  return {ids.begin(), ids.end()};
}

// Whether a visibility expression shows its content; none when it is not
// well formed (then the membership dictionary's policy decides).
std::optional<bool> expression_shows(QPDFObjectHandle expression, const OffSet& off, int depth) {
  if (depth > kMaxExpressionDepth) return std::nullopt;
  if (expression.isDictionary()) {
    if (!expression.isIndirect()) return std::nullopt;
    return !off.contains(expression.getObjGen());
  }
  if (!expression.isArray() || expression.getArrayNItems() < 2) return std::nullopt;
  QPDFObjectHandle op = expression.getArrayItem(0);
  const int operands = expression.getArrayNItems() - 1;
  if (op.isNameAndEquals("/Not")) {
    if (operands != 1) return std::nullopt;
    auto inner = expression_shows(expression.getArrayItem(1), off, depth + 1);
    if (!inner) return std::nullopt;
    return !*inner;
  }
  const bool is_and = op.isNameAndEquals("/And");
  if (!is_and && !op.isNameAndEquals("/Or")) return std::nullopt;
  // Starts from the value that changes nothing, true for "/And" and false for "/Or". The loop goes
  // on after the result is settled, because a malformed operand further along must still make the
  // whole expression none.
  bool result = is_and;
  for (int i = 1; i <= operands; ++i) {
    auto value = expression_shows(expression.getArrayItem(i), off, depth + 1);
    if (!value) return std::nullopt;
    result = is_and ? (result && *value) : (result || *value);
  }
  return result;
}

// With one of three members off, "/AllOn" and "/AllOff" hide the content while "/AnyOn" and
// "/AnyOff" show it.
bool policy_hides(QPDFObjectHandle membership, const OffSet& off) {
  std::vector<QPDFObjGen> members;
  QPDFObjectHandle stored = membership.getKey("/OCGs");
  if (stored.isArray()) members = array_reference_ids(stored);
  else if (stored.isIndirect() && stored.isDictionary()) members.push_back(stored.getObjGen());
  // Without members both counts would be 0 and the last comparison would hide the content.
  if (members.empty()) return false;
  QPDFObjectHandle policy_entry = membership.getKey("/P");
  const std::string policy = policy_entry.isName() ? policy_entry.getName() : "/AnyOn";
  const size_t n = members.size();
  size_t k = 0;
  for (const QPDFObjGen& member : members) k += off.contains(member) ? 1 : 0;
  if (policy == "/AllOn") return k > 0;
  if (policy == "/AnyOff") return k == 0;
  if (policy == "/AllOff") return k < n;
  // "/AnyOn", and a policy name not known here, hides only when every member is off.
  return k == n;
}

}  // namespace

OffSet hidden_groups(QPDF& qpdf) {
  OffSet off;
  QPDFObjectHandle properties = qpdf.getTrailer().getKey("/Root").getKey("/OCProperties");
  if (!properties.isDictionary()) return off;
  const auto groups = array_reference_ids(properties.getKey("/OCGs"));
  QPDFObjectHandle config = properties.getKey("/D");
  if (!config.isDictionary()) return off;
  const bool base_off = config.getKey("/BaseState").isNameAndEquals("/OFF");
  const auto on = reference_id_set(config, "/ON");
  const auto off_ids = reference_id_set(config, "/OFF");
  for (const QPDFObjGen& group : groups) {
    // A group listed under both "/ON" and "/OFF" is off.
    if (off_ids.contains(group) || (base_off && !on.contains(group))) off.insert(group);
  }
  return off;
}

bool oc_hidden(QPDFObjectHandle value, const OffSet& off) {
  if (value.isIndirect() && off.contains(value.getObjGen())) return true;
  if (!value.isDictionary() || !value.getKey("/Type").isNameAndEquals("/OCMD")) return false;
  if (value.hasKey("/VE")) {
    if (auto shows = expression_shows(value.getKey("/VE"), off, 0)) return !*shows;
  }
  return policy_hides(value, off);
}
