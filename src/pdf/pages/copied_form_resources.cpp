/*
 * Carries a source form's default resources over to a target document without letting font names
 * clash. The constructor takes /DR out of the source form, the fields are meant to be copied while
 * it is out, merge_into then adds the resources to the target's form, and the destructor puts /DR
 * back. If the merge had to rename fonts, the /DA texts of the copied fields are rewritten to the
 * new names. The source must outlive the object, which holds a reference to it.
 */
#include "pdf/pages/copied_form_resources.h"

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pdf/rewrite/content_tokens.h"
#include "pdf/rewrite/name_spelling.h"

namespace {

// Field trees nest no deeper in any form qpdf reads.
constexpr int kMaxFieldDepth = 100;

using FontRenames = std::map<std::string, std::string>;

// The "/DA" text with every font that renames holds, where "Tf" selects it,
// under its new name; none when nothing changes or the text cannot be read.
std::optional<std::string> renamed_appearance_text(const std::string& da, const FontRenames& renames) {
  ContentTokens tokens(da);
  // The last two tokens before the current one, with where they stand.
  struct Seen {
    QPDFTokenizer::token_type_e type = QPDFTokenizer::tt_bad;
    std::string value;
    size_t start = 0;
    size_t end = 0;
  };
  Seen before_last;
  Seen last;
  std::vector<std::pair<Seen, std::string>> replaced;
  for (;;) {
    const QPDFTokenizer::Token token = tokens.next();
    if (token.getType() == QPDFTokenizer::tt_eof) break;
    if (token.getType() == QPDFTokenizer::tt_bad) return std::nullopt;
    // Tf takes a font name and a size, so in "/F1 12 Tf" the name is two tokens back and the
    // number one back. Other uses of the same name are left alone.
    if (token.isWord("Tf") && before_last.type == QPDFTokenizer::tt_name &&
        (last.type == QPDFTokenizer::tt_integer || last.type == QPDFTokenizer::tt_real)) {
      if (auto found = renames.find(before_last.value); found != renames.end() && found->second != found->first) {
        // Only positions are noted here; da stays unchanged because the tokenizer is still reading
        // it and the offsets refer to it.
        replaced.emplace_back(before_last, name_spelling(found->second));
      }
    }
    before_last = std::move(last);
    last = {token.getType(), token.getValue(), tokens.start(), tokens.end()};
  }
  if (replaced.empty()) return std::nullopt;
  std::string text;
  size_t at = 0;
  for (const auto& [name, spelling] : replaced) {
    // Everything between the replaced names is copied byte for byte. With /F1 renamed to /F1_1,
    // "/F1 12 Tf 0 g" becomes "/F1_1 12 Tf 0 g".
    text.append(da, at, name.start - at);
    text += spelling;
    at = name.end;
  }
  text.append(da, at);
  return text;
}

void rename_fonts_in(QPDFObjectHandle node, const FontRenames& renames) {
  QPDFObjectHandle da = node.getKey("/DA");
  if (!da.isString()) return;
  if (auto renamed = renamed_appearance_text(da.getStringValue(), renames)) {
    node.replaceKey("/DA", QPDFObjectHandle::newString(*renamed));
  }
}

// Each copied field and widget once: the top-level fields and their kids.
void rename_fonts_in_fields(QPDF& target, const std::set<QPDFObjGen>& fields, const FontRenames& renames) {
  std::set<QPDFObjGen> seen;
  std::vector<std::pair<QPDFObjectHandle, int>> pending;
  for (const QPDFObjGen& field : fields) pending.emplace_back(target.getObject(field), 0);
  while (!pending.empty()) {
    // Copied out by value, since pop_back destroys the entry and the pushes below may move the
    // vector's storage.
    auto [node, depth] = pending.back();
    pending.pop_back();
    if (!node.isDictionary() || depth > kMaxFieldDepth) continue;
    // Stops loops through /Kids and keeps a shared node from being renamed twice, which could go
    // wrong where a new name is itself a key of renames. The depth limit covers direct nodes,
    // which have no number to remember.
    if (node.isIndirect() && !seen.insert(node.getObjGen()).second) continue;
    rename_fonts_in(node, renames);
    QPDFObjectHandle kids = node.getKey("/Kids");
    if (!kids.isArray()) continue;
    for (QPDFObjectHandle kid : kids.aitems()) pending.emplace_back(kid, depth + 1);
  }
}

}  // namespace

HeldDefaultResources::HeldDefaultResources(QPDF& source) : source_(source) {
  form_ = source.getRoot().getKey("/AcroForm");
  // Without a /DR, resources_ stays uninitialized, and that is how the destructor and merge_into
  // know there is nothing to do.
  if (!form_.isDictionary() || !form_.hasKey("/DR")) return;
  resources_ = form_.getKey("/DR");
  form_.removeKey("/DR");
}

HeldDefaultResources::~HeldDefaultResources() {
  // Runs on every exit, exceptions included, so the source form does not stay without its
  // resources.
  if (resources_.isInitialized()) form_.replaceKey("/DR", resources_);
}

void HeldDefaultResources::merge_into(QPDF& target, const std::set<QPDFObjGen>& fields) {
  if (fields.empty() || !resources_.isInitialized() || !resources_.isDictionary()) return;
  QPDFObjectHandle form = target.getRoot().getKey("/AcroForm");
  if (!form.isDictionary()) return;  // the copy of the fields made one
  QPDFObjectHandle merged = form.getKey("/DR");
  if (!merged.isDictionary()) {
    merged = target.makeIndirectObject(QPDFObjectHandle::newDictionary());
    form.replaceKey("/DR", merged);
  }
  // copyForeignObject accepts only indirect objects, so a direct /DR is first made an object of
  // the source.
  QPDFObjectHandle held = resources_.isIndirect() ? resources_ : source_.makeIndirectObject(resources_);
  QPDFObjectHandle copied = target.copyForeignObject(held);
  // Resources compare by object: direct entries become objects first.
  merged.makeResourcesIndirect(target);
  copied.makeResourcesIndirect(target);
  std::map<std::string, std::map<std::string, std::string>> conflicts;
  merged.mergeResources(copied, &conflicts);
  // mergeResources reports old name to new name for each resource type. Only the fonts matter
  // here, as /DA is the only text rewritten; with no clash the entry is empty.
  const FontRenames& renames = conflicts["/Font"];
  if (renames.empty()) return;

  rename_fonts_in_fields(target, fields, renames);
  // A field without its own /DA inherits the form's, and in the target that would be the target
  // form's text. The source default is therefore written onto such fields, but only when it
  // selects a renamed font.
  QPDFObjectHandle source_default = form_.getKey("/DA");
  if (!source_default.isString()) return;
  const auto renamed_default = renamed_appearance_text(source_default.getStringValue(), renames);
  if (!renamed_default) return;
  for (const QPDFObjGen& id : fields) {
    QPDFObjectHandle field = target.getObject(id);
    // Fields with their own /DA were already handled by rename_fonts_in_fields. Only the top-level
    // fields are given the text, as their kids inherit it.
    if (field.isDictionary() && !field.hasKey("/DA")) {
      field.replaceKey("/DA", QPDFObjectHandle::newString(*renamed_default));
    }
  }
}
