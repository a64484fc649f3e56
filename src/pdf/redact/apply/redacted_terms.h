#pragma once
// The texts a redaction applied (the texts of its marks: found words,
// pattern matches, selected text), and finding them again in other text:
// compared without regard to letter case, any run of white space standing
// for one blank.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class RedactedTerms {
 public:
  // UTF-8 texts; blank ones are left out.
  explicit RedactedTerms(const std::vector<std::string>& texts);

  bool empty() const { return folded_.empty(); }
  // Whether some term occurs in the UTF-8 text.
  bool found_in(std::string_view text) const;
  // The text with every occurrence of every term taken out (a blank left
  // doubled by a cut goes with it, and the ends are trimmed of white space);
  // none when no term occurs.
  std::optional<std::string> without(std::string_view text) const;

 private:
  std::vector<std::u32string> folded_;
};
