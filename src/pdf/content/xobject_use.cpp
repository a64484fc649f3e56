#include "pdf/content/xobject_use.h"

#include <set>

#include "pdf/redact/scrub/content_bytes.h"

namespace {

// The name a "Do" draws, or empty.
std::string drawn_name(const ContentOperation& operation) {
  if (operation.op != "Do" || operation.operands.empty()) return {};
  QPDFObjectHandle operand = operation.operands.back();
  return operand.isName() ? operand.getName() : std::string();
}

// A form XObject that takes its resources from the page.
bool uses_page_resources(QPDFObjectHandle xobject) {
  if (!xobject.isStream()) return false;
  QPDFObjectHandle dictionary = xobject.getDict();
  return dictionary.getKey("/Subtype").isNameAndEquals("/Form") && !dictionary.getKey("/Resources").isDictionary();
}

bool draws(const std::vector<ContentOperation>& operations, QPDFObjectHandle resources, const std::string& name,
           std::set<QPDFObjGen>& visited) {
  QPDFObjectHandle xobjects = resources.isDictionary() ? resources.getKey("/XObject") : QPDFObjectHandle::newNull();
  for (const ContentOperation& operation : operations) {
    const std::string drawn = drawn_name(operation);
    if (drawn.empty()) continue;
    if (drawn == name) return true;
    if (!xobjects.isDictionary()) continue;
    QPDFObjectHandle form = xobjects.getKey(drawn);
    if (!uses_page_resources(form) || !visited.insert(form.getObjGen()).second) continue;
    auto content = decode_content_stream(form);
    if (!content) return true;
    auto inner = parse_content_operations(*content, resources);
    if (!inner || draws(*inner, resources, name, visited)) return true;
  }
  return false;
}

}  // namespace

bool draws_xobject(const std::vector<ContentOperation>& operations, QPDFObjectHandle resources,
                   const std::string& name) {
  std::set<QPDFObjGen> visited;
  return draws(operations, resources, name, visited);
}
