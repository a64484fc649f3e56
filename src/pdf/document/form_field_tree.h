#pragma once
// A guard against form field trees that cost PDFium exponential time.
// PDFium builds a document's form fields by walking /Fields and /Kids, once
// per path (to 32 levels): a small file whose fields share their kids makes
// that walk run for minutes inside the first form drawing, stalling the
// engine. Such a document is treated as having no form.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

// Field dictionaries PDFium's walk would meet before it gives up.
inline constexpr uint64_t kMaxFormFieldVisits = 100'000;

// How many field dictionaries a walk of the AcroForm's /Fields down /Kids
// meets when every path counts once, to 32 levels, counted up to limit (the
// result is at most limit). 0 when the bytes cannot be read at object level
// or have no field tree. Any thread.
uint64_t count_form_field_visits(std::span<const uint8_t> pdf, const std::optional<std::string>& password,
                                 uint64_t limit);

inline bool form_field_tree_too_large(std::span<const uint8_t> pdf, const std::optional<std::string>& password) {
  return count_form_field_visits(pdf, password, kMaxFormFieldVisits) >= kMaxFormFieldVisits;
}
