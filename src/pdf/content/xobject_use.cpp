/*
 * Searches content operations for a "Do" of one name, going down depth first into the forms that
 * look names up in the page's resources. One set of visited forms serves the whole search, so a
 * form is read at most once and forms that draw each other cannot loop.
 */
#include "pdf/content/xobject_use.h"

#include <set>

#include "pdf/redact/scrub/content_bytes.h"

namespace {

// A form XObject that takes its resources from the page.
bool uses_page_resources(QPDFObjectHandle xobject) {
  if (!xobject.isStream()) return false;
  QPDFObjectHandle dictionary = xobject.getDict();
  // With a resource dictionary of its own, a form may use the same name for another object, so its
  // content says nothing about the page's.
  return dictionary.getKey("/Subtype").isNameAndEquals("/Form") && !dictionary.getKey("/Resources").isDictionary();
}

// The operator whose operands a form's content is read with.
constexpr std::string_view kDrawing[] = {"Do"};

bool draws(std::span<const OperationView> operations, QPDFObjectHandle resources, const std::string& name,
           std::set<QPDFObjGen>& visited) {
  QPDFObjectHandle xobjects = resources.isDictionary() ? resources.getKey("/XObject") : QPDFObjectHandle::newNull();
  for (const OperationView& operation : operations) {
    const std::string drawn = drawn_xobject_name(operation);
    if (drawn.empty()) continue;
    // Compared before the lookup, so a name missing from the resources still counts as drawn.
    if (drawn == name) return true;
    if (!xobjects.isDictionary()) continue;
    QPDFObjectHandle form = xobjects.getKey(drawn);
    if (!uses_page_resources(form) || !visited.insert(form.getObjGen()).second) continue;
    auto content = decode_content_stream(form);
    if (!content) return true;
    // The same resources go down with the form, since its names are resolved in them too.
    auto inner = read_content_operation_views(std::move(*content), resources, kDrawing);
    if (!inner || draws(inner->operations, resources, name, visited)) return true;
  }
  return false;
}

}  // namespace

std::string drawn_xobject_name(const OperationView& operation) {
  if (operation.op != "Do" || operation.operands.empty()) return {};
  QPDFObjectHandle operand = operation.operands.back();
  return operand.isName() ? operand.getName() : std::string();
}

bool draws_xobject(std::span<const OperationView> operations, QPDFObjectHandle resources, const std::string& name) {
  std::set<QPDFObjGen> visited;
  return draws(operations, resources, name, visited);
}
