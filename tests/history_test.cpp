// The history, the edit protocol, reopening snapshots and undo, called on a
// real engine thread of this process.

#include "pdf/history/history.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "pdf/document/documents.h"
#include "pdf/document/save_document.h"
#include "pdf/engine/engine_call.h"
#include "pdf/engine/engine_handle.h"
#include "pdf/history/edit_protocol.h"
#include "pdf/history/reload_document.h"
#include "pdf/history/undo_redo.h"
#include "support/fixtures.h"

namespace {

// The tests put PDF bytes together in memory, open them as a document on the engine thread, run
// edits, undo or reopening on it, and compare the answer with the fields of the live document. The
// history limit is the exception: it is checked on a bare History with no engine. Opened documents
// stay open in the one shared engine, so later steps go by the id that opening returned. Several
// tests reach straight into a document to set its passwords or spoil a snapshot, which brings
// about states that the edit calls would not produce by themselves.
SharedBytes bytes_of(const std::string& text) {
  return std::make_shared<ByteBuffer>(
      ByteBuffer::copy_of({reinterpret_cast<const uint8_t*>(text.data()), text.size()}));
}

// Runs body on the engine thread (the one thread that may touch PDFium).
void on_engine(std::function<void(Engine&)> body) {
  // Started by the first test that needs it and kept for the rest of the process, so documents
  // from earlier tests are still open in later ones.
  static const auto handle = start_engine(default_pdfium_search());
  // Capturing by reference works because the result comes back from this call, so body and the
  // test's locals outlive the job. A failed ASSERT inside body leaves just that lambda: the job
  // still returns true and the failure is on record with GoogleTest.
  auto done = run_on_engine(*handle->queue, kPriorityCommand, [&](Engine& engine) -> Result<bool> {
    body(engine);
    return true;
  });
  ASSERT_TRUE(done.has_value()) << done.error().code;
}

// Throws where a test would assert, because ASSERT macros need a function returning void and this
// one returns the id.
DocumentId open_bytes(Engine& engine, const std::string& pdf,
                      std::optional<std::string> password = std::nullopt) {
  auto state = open_document(engine, bytes_of(pdf), std::nullopt, "test.pdf", std::move(password));
  if (!state) throw std::runtime_error("could not open the fixture: " + state.error().code);
  return (*state)["id"].get<DocumentId>();
}

// Unwraps the lookup result and then the pointer without a check, so the id must belong to an open
// document. The reference is to the live document: writing to its fields changes what later engine
// calls see.
OpenDocument& doc(Engine& engine, DocumentId id) { return **get_document(engine, id); }

// PDFium counts rotation in quarter turns from 0 to 3, so -1 for a page that does not load cannot
// pass for a real rotation.
int rotation_of(OpenDocument& document, int index) {
  const PdfiumApi& api = document.pdf.api();
  PdfiumPage page(api, api.FPDF_LoadPage(document.pdf.get(), index));
  return page ? api.FPDFPage_GetRotation(page.get()) : -1;
}

// Sets one quarter turn, which shows a 612 x 792 page as 792 x 612. That gives two separate signs
// of the edit: the rotation and the reported page size.
Status turn_first_page(OpenDocument& document) {
  const PdfiumApi& api = document.pdf.api();
  PdfiumPage page(api, api.FPDF_LoadPage(document.pdf.get(), 0));
  api.FPDFPage_SetRotation(page.get(), 1);
  return {};
}

}  // namespace

TEST(PushHistory, ByteLimitKeepsTheNewestEntryAndNewEntriesEmptyRedo) {
  // Byte limit, scaled down: two snapshots of 600 exceed 1000, one of 1500 stays.
  History small;
  small.max_bytes = 1000;
  push_history(small, "a", bytes_of(std::string(600, 'a')));
  push_history(small, "b", bytes_of(std::string(600, 'b')));
  ASSERT_EQ(small.undo.size(), 1u);
  EXPECT_EQ(small.undo.back().label, "b");
  // 600 + 1500 is over the limit, so "b" goes. "c" alone is still over it, but the newest entry
  // stays whatever its size, so the latest edit can be undone.
  push_history(small, "c", bytes_of(std::string(1500, 'c')));
  ASSERT_EQ(small.undo.size(), 1u);
  EXPECT_EQ(small.undo.back().label, "c");

  // A new entry empties the redo list.
  small.redo.push_back({"undone", bytes_of("r"), 7});
  // This also pushes out "c", since 1500 + 1 is over 1000. Just "d" is left, which is why adding
  // the 400 bytes of "e" gives two entries and a total of 401.
  push_history(small, "d", bytes_of("d"));
  EXPECT_TRUE(small.redo.empty());
  // Within the limit, entries stay.
  push_history(small, "e", bytes_of(std::string(400, 'e')));
  EXPECT_EQ(small.undo.size(), 2u);
}

TEST(EditProtocol, AFailedOrThrowingChangeIsRolledBack) {
  struct Case {
    const char* name;
    // Runs after the page has been turned, so the edit fails with the document already changed.
    std::function<Status()> ending;
    CommandError expected;
  };
  const std::vector<Case> cases = {
      {"error", [] { return Status(fail(command_error("PDFIUM_ERROR"))); }, command_error("PDFIUM_ERROR")},
      {"exception", []() -> Status { throw std::runtime_error("broke mid-way"); },
       error_with_message("INTERNAL", "broke mid-way")},
  };
  const std::string pdf = make_lettered_pdf(3);
  on_engine([&](Engine& engine) {
    for (const auto& c : cases) {
      // A fresh document per case, so the revision starts at 1 and nothing carries over from the
      // case before.
      const DocumentId id = open_bytes(engine, pdf);
      auto answer =
          apply_pdfium_edit(engine, id, "half_done", [&](OpenDocument& document, const SharedBytes&) {
            turn_first_page(document);
            return c.ending();
          });
      ASSERT_FALSE(answer.has_value()) << c.name;
      EXPECT_EQ(answer.error(), c.expected) << c.name;
      OpenDocument& document = doc(engine, id);
      EXPECT_EQ(rotation_of(document, 0), 0) << c.name;  // the snapshot is back
      // A page left turned would be 792 wide here, so this catches sizes that were not put back
      // along with the page.
      EXPECT_EQ(document.page_sizes[0].width, 612.0f) << c.name;
      EXPECT_EQ(document.revision, 1u) << c.name;  // a failed change leaves the state as it was
      EXPECT_TRUE(document.history.undo.empty()) << c.name;
      EXPECT_FALSE(document.history.dirty()) << c.name;
    }

    // The same change succeeding is recorded under its label.
    const DocumentId id = open_bytes(engine, pdf);
    auto answer = apply_pdfium_edit(engine, id, "turn", [](OpenDocument& document, const SharedBytes&) {
      return turn_first_page(document);
    });
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ((*answer)["undoLabel"], "turn");
    EXPECT_EQ((*answer)["pageSizes"][0], Json::parse("[792.0, 612.0]"));
    EXPECT_EQ(rotation_of(doc(engine, id), 0), 1);
  });
}

TEST(EditProtocol, BytesEditInstallsOnlyBytesThatReopen) {
  const std::string three = make_lettered_pdf(3);
  const std::string two = make_lettered_pdf(2);
  on_engine([&](Engine& engine) {
    const DocumentId id = open_bytes(engine, three);
    // The whole state is kept as JSON, so a failed rewrite that alters any reported field shows up
    // in the comparison.
    const Json before = *document_state(engine, id);

    struct Failing {
      const char* name;
      BytesChange rewrite;
      std::string code;
    };
    std::vector<Failing> failing;
    failing.push_back({"refused",
                       [](const OpenDocument&, const SharedBytes&) -> Result<SharedBytes> {
                         return fail(command_error("PDF_REWRITE_FAILED"));
                       },
                       "PDF_REWRITE_FAILED"});
    failing.push_back(
        {"not a pdf",
         [](const OpenDocument&, const SharedBytes&) -> Result<SharedBytes> { return bytes_of("garbage"); },
         "NOT_A_PDF"});
    failing.push_back({"throws",
                       [](const OpenDocument&, const SharedBytes&) -> Result<SharedBytes> {
                         throw std::runtime_error("qpdf gave up");
                       },
                       "INTERNAL"});
    for (auto& f : failing) {
      // The change is moved into the call, so the loop needs a non-const reference and an entry
      // can be used once.
      auto answer = apply_bytes_edit(engine, id, "rewrite", std::move(f.rewrite));
      ASSERT_FALSE(answer.has_value()) << f.name;
      EXPECT_EQ(answer.error().code, f.code) << f.name;
      EXPECT_EQ(*document_state(engine, id), before) << f.name;  // not even the revision moved
    }

    SharedBytes seen_snapshot;
    auto answer =
        apply_bytes_edit(engine, id, "rewrite", [&](const OpenDocument&, const SharedBytes& snapshot) {
          seen_snapshot = snapshot;
          return Result<SharedBytes>(bytes_of(two));
        });
    ASSERT_TRUE(answer.has_value()) << answer.error().message;
    EXPECT_EQ((*answer)["pageCount"], 2);
    // Opening gave revision 1 and the three failures added nothing, so the first accepted rewrite
    // makes it 2.
    EXPECT_EQ((*answer)["revision"], 2);
    EXPECT_EQ((*answer)["undoLabel"], "rewrite");
    // Compares shared pointers, not contents: the undo entry must hold the very buffer the change
    // was given.
    EXPECT_EQ(doc(engine, id).history.undo.back().snapshot, seen_snapshot);

    ASSERT_EQ(undo_redo(engine, id, HistoryDirection::undo), Result<bool>(true));
    EXPECT_EQ(doc(engine, id).page_count(), 3u);
  });
}

TEST(ReloadDocument, TriesTheKnownPasswordsInTurn) {
  const std::string plain = make_lettered_pdf(1);
  struct Case {
    std::string bytes;
    std::optional<std::string> current;   // the document's current password
    std::string code;                     // empty: reopens
    std::optional<std::string> password;  // chosen on success
  };
  const std::vector<Case> cases = {
      {encrypt_pdf(plain, "old", "owner", 6), std::nullopt, "", "old"},
      {encrypt_pdf(plain, "newer", "owner", 4), "old", "", "newer"},
      {plain, "newer", "", std::nullopt},  // not encrypted: no password kept
      {encrypt_pdf(plain, "", "owner", 6), "old", "", std::nullopt},
      {encrypt_pdf(plain, "stranger", "owner", 6), "old", "PASSWORD_INCORRECT", std::nullopt},
      {"garbage", "old", "NOT_A_PDF", std::nullopt},
  };
  on_engine([&](Engine& engine) {
    const DocumentId id = open_bytes(engine, plain);
    // The list stays the same for all the cases while the current password varies. In the second
    // case "old" is current and does not fit, so "newer" has to come from this list.
    doc(engine, id).passwords = {"old", "newer"};
    for (size_t i = 0; i < cases.size(); ++i) {
      doc(engine, id).password = cases[i].current;
      auto reloaded = reload_document(engine, id, bytes_of(cases[i].bytes));
      if (cases[i].code.empty()) {
        ASSERT_TRUE(reloaded.has_value()) << i << ": " << reloaded.error().code;
        EXPECT_EQ(reloaded->password, cases[i].password) << i;
      } else {
        ASSERT_FALSE(reloaded.has_value()) << i;
        EXPECT_EQ(reloaded.error().code, cases[i].code) << i;
      }
    }
    // With no password known at all, the refusal says one is required.
    doc(engine, id).passwords.clear();
    // Both places must be emptied. The last case left "old" as the current password, and that
    // would open these bytes.
    doc(engine, id).password.reset();
    auto refused = reload_document(engine, id, bytes_of(cases[0].bytes));
    EXPECT_EQ(refused.error().code, "PASSWORD_REQUIRED");
  });
}

TEST(UndoRedo, PasswordsFollowTheSnapshots) {
  const std::string plain = make_lettered_pdf(2);
  const std::string with_new = encrypt_pdf(plain, "new", "owner", 6);
  on_engine([&](Engine& engine) {
    const DocumentId id = open_bytes(engine, encrypt_pdf(plain, "old", "owner", 6), "old");
    // As a command that sets a new open password would: learn it, then change.
    doc(engine, id).passwords.push_back("new");
    // The current password is still "old" when the new bytes are reopened, so the edit succeeds
    // only because "new" is already in the list.
    auto protect = apply_bytes_edit(engine, id, "protect", [&](const OpenDocument&, const SharedBytes&) {
      return Result<SharedBytes>(bytes_of(with_new));
    });
    ASSERT_TRUE(protect.has_value());
    EXPECT_EQ(doc(engine, id).password, "new");
    auto unprotect = apply_bytes_edit(engine, id, "unprotect", [&](const OpenDocument&, const SharedBytes&) {
      return Result<SharedBytes>(bytes_of(plain));
    });
    ASSERT_TRUE(unprotect.has_value());
    EXPECT_EQ((*unprotect)["encrypted"], false);

    // The undo list now holds the "old" file and above it the "new" one. Two undos step back
    // through "new" to "old", and two redos end at the plain file, which has no password.
    ASSERT_EQ(undo_redo(engine, id, HistoryDirection::undo), Result<bool>(true));
    EXPECT_EQ(doc(engine, id).password, "new");
    ASSERT_EQ(undo_redo(engine, id, HistoryDirection::undo), Result<bool>(true));
    EXPECT_EQ(doc(engine, id).password, "old");
    ASSERT_EQ(undo_redo(engine, id, HistoryDirection::redo), Result<bool>(true));
    ASSERT_EQ(undo_redo(engine, id, HistoryDirection::redo), Result<bool>(true));
    EXPECT_EQ(doc(engine, id).password, std::nullopt);
  });
}

TEST(UndoRedo, ASnapshotThatDoesNotReopenChangesNothing) {
  on_engine([&](Engine& engine) {
    const DocumentId id = open_bytes(engine, make_lettered_pdf(2));
    ASSERT_TRUE(apply_pdfium_edit(engine, id, "turn", [](OpenDocument& document, const SharedBytes&) {
                  return turn_first_page(document);
                }).has_value());
    OpenDocument& document = doc(engine, id);
    // Spoils the stored bytes directly, so the undo finds its entry but fails on reopening it.
    document.history.undo.back().snapshot = bytes_of("not a pdf any more");
    const uint64_t current = document.history.current;

    auto undone = undo_redo(engine, id, HistoryDirection::undo);
    ASSERT_FALSE(undone.has_value());
    EXPECT_EQ(undone.error().code, "NOT_A_PDF");
    EXPECT_EQ(document.history.undo.size(), 1u);
    EXPECT_EQ(document.history.undo.back().label, "turn");
    EXPECT_TRUE(document.history.redo.empty());
    EXPECT_EQ(document.history.current, current);
    EXPECT_EQ(document.revision, 2u);
    // The turned page is still there, so the open document was not given up before the snapshot
    // had proved readable.
    EXPECT_EQ(rotation_of(document, 0), 1);

    // An empty list is not an error: the call succeeds with false and the revision stays put.
    EXPECT_EQ(undo_redo(engine, id, HistoryDirection::redo), Result<bool>(false));  // nothing to redo
    EXPECT_EQ(document.revision, 2u);
    // The tests here open fewer than ten documents in the shared engine, so 99 is taken as an id
    // that none of them has.
    EXPECT_EQ(undo_redo(engine, 99, HistoryDirection::undo).error().code, "DOCUMENT_NOT_FOUND");
  });
}

TEST(SaveDocument, ADocumentWithoutAFileNeedsSaveAs) {
  on_engine([&](Engine& engine) {
    const DocumentId id = open_bytes(engine, make_lettered_pdf(1));
    // Neither opening nor this call gives a path, and the name "test.pdf" passed on opening does
    // not count as a place to save to.
    EXPECT_EQ(save_document(engine, id, std::nullopt).error(), command_error("SAVE_AS_REQUIRED"));
  });
}
