/*
 * Opens bytes as a separate PDFium document, then swaps it into the open one in a second step.
 * Between the two, callers can still fail without having touched the open document. The swap
 * leaves history, page sizes and revision to the caller.
 */
#include "pdf/history/reload_document.h"

#include <vector>

#include "pdf/document/documents.h"

namespace {

using Candidate = std::optional<std::string>;

// The order decides which password is kept when several would open the bytes. With current
// password "b" and known passwords "a", "b", the candidates are "b", none, "a".
std::vector<Candidate> password_candidates(const OpenDocument& document) {
  std::vector<Candidate> candidates;
  auto add = [&](Candidate candidate) {
    for (const auto& tried : candidates) {
      if (tried == candidate) return;
    }
    candidates.push_back(std::move(candidate));
  };
  add(document.password);
  add(std::nullopt);
  for (auto known = document.passwords.rbegin(); known != document.passwords.rend(); ++known) add(*known);
  return candidates;
}

bool is_password_error(const CommandError& error) {
  return error.code == "PASSWORD_REQUIRED" || error.code == "PASSWORD_INCORRECT";
}

}  // namespace

Result<ReloadedDocument> reload_document(Engine& engine, DocumentId id, const SharedBytes& bytes) {
  auto document = get_document(engine, id);
  if (!document) return fail(std::move(document.error()));

  std::optional<CommandError> last_refusal;
  for (auto& candidate : password_candidates(**document)) {
    auto loaded = load_pdfium_document(engine, bytes, candidate);
    if (loaded) {
      // Bytes without encryption open whatever password is offered, so the candidate proves
      // nothing and is cleared before it is used or stored.
      if (!is_encrypted(*loaded)) candidate.reset();
      const bool required = open_password_required(engine, *loaded, candidate);
      return ReloadedDocument{std::move(*loaded), std::move(candidate), required};
    }
    // Another password can cure only a password error, so other errors end the search.
    if (!is_password_error(loaded.error())) return fail(std::move(loaded.error()));
    last_refusal = std::move(loaded.error());
  }
  // The candidates include at least the empty optional, so a refusal has been stored by now.
  return fail(std::move(*last_refusal));
}

void install_reloaded(OpenDocument& document, ReloadedDocument reloaded) {
  document.pdf = std::move(reloaded.pdf);
  document.password = std::move(reloaded.password);
  document.open_password_required = reloaded.password_required;
}
