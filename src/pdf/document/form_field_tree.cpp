#include "pdf/document/form_field_tree.h"

#include <algorithm>
#include <map>
#include <tuple>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

namespace {

constexpr int kMaxLevel = 32;

class FieldWalk {
 public:
  explicit FieldWalk(uint64_t limit) : limit_(limit) {}

  // Dictionaries met from field at level, counted up to the limit. Shared
  // kids are counted once per path but computed once per (object, level).
  uint64_t visits(QPDFObjectHandle field, int level) {
    if (level > kMaxLevel || !field.isDictionary()) return 0;
    const QPDFObjGen id = field.getObjGen();
    const bool indirect = id.getObj() != 0;
    const auto memo_key = std::make_tuple(id.getObj(), id.getGen(), level);
    // The level grows along every path, so even a cycle never meets its own
    // key while it is being computed.
    if (indirect) {
      auto known = memo_.find(memo_key);
      if (known != memo_.end()) return known->second;
    }
    uint64_t total = 1;
    QPDFObjectHandle kids = field.getKey("/Kids");
    if (kids.isArray()) {
      const int count = kids.getArrayNItems();
      for (int i = 0; i < count && total < limit_; ++i) {
        total = std::min(limit_, total + visits(kids.getArrayItem(i), level + 1));
      }
    }
    if (indirect) memo_[memo_key] = total;
    return total;
  }

 private:
  uint64_t limit_;
  std::map<std::tuple<int, int, int>, uint64_t> memo_;
};

}  // namespace

uint64_t count_form_field_visits(std::span<const uint8_t> pdf, const std::optional<std::string>& password,
                                 uint64_t limit) {
  try {
    QPDF document;
    document.setSuppressWarnings(true);
    document.processMemoryFile("document", reinterpret_cast<const char*>(pdf.data()), pdf.size(),
                               password ? password->c_str() : nullptr);
    QPDFObjectHandle fields = document.getRoot().getKey("/AcroForm").getKey("/Fields");
    if (!fields.isArray()) return 0;
    FieldWalk walk(limit);
    uint64_t total = 0;
    const int count = fields.getArrayNItems();
    for (int i = 0; i < count && total < limit; ++i) {
      total = std::min(limit, total + walk.visits(fields.getArrayItem(i), 0));
    }
    return total;
  } catch (...) {
    return 0;
  }
}
