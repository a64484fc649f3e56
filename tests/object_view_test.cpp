// Object-level views of open documents for listing commands, and rewrite
// edits of open documents, on an engine of the test's own.

#include <gtest/gtest.h>

#include <qpdf/QPDFExc.hh>

#include "pdf/document/documents.h"
#include "pdf/engine/engine_call.h"
#include "pdf/engine/engine_handle.h"
#include "pdf/rewrite/object_view.h"
#include "pdf/rewrite/rewrite_round_trip.h"
#include "support/fixtures.h"
#include "support/object_documents.h"

namespace {

// Opens generated PDFs in an engine and checks how parsed object views are cached per document
// revision, and what a rewrite edit leaves behind when it fails or succeeds. A test body runs as
// one call on the engine's queue through on_engine, so it reads the engine's documents and cache
// directly between steps. The steps build on one another: a revision is raised or a third document
// loaded to see which cached view gives way.
DocumentId open_fixture(Engine& engine, const std::string& pdf, std::optional<std::string> password = {}) {
  auto state = open_document(engine, shared_bytes(pdf), std::nullopt, "test.pdf", std::move(password));
  if (!state) throw std::runtime_error(state.error().message);
  return (*state)["id"].get<DocumentId>();
}

// Counts entries instead of looking for one, so a stale view kept beside its successor shows up as
// 2.
size_t views_of(const Engine& engine, DocumentId id) {
  size_t count = 0;
  for (const auto& entry : engine.object_views.entries) count += entry.document == id;
  return count;
}

template <class Work>
void on_engine(Work work) {
  // The static belongs to one instantiation and each lambda has its own type, so each test gets
  // its own engine, alive until the program ends. The exact cache sizes and the starting revision
  // of 1 depend on that.
  static auto handle = start_engine(default_pdfium_search());
  auto done = run_on_engine(*handle->queue, 0, [&](Engine& engine) -> Status {
    work(engine);
    return {};
  });
  ASSERT_TRUE(done) << done.error().message;
}

}  // namespace

TEST(ObjectViews, OneParsePerRevisionAndAtMostTwoViews) {
  on_engine([](Engine& engine) {
    const DocumentId first = open_fixture(engine, make_lettered_pdf(2));
    const DocumentId locked = open_fixture(engine, encrypt_pdf(make_lettered_pdf(3), "user", "owner", 6), "user");
    const DocumentId third = open_fixture(engine, make_lettered_pdf(1));

    auto view = load_object_view(engine, first);
    ASSERT_TRUE(view) << view.error().message;
    auto again = load_object_view(engine, first);
    ASSERT_TRUE(again);
    EXPECT_EQ(view->get(), again->get()) << "the same revision is parsed once";
    EXPECT_EQ((*view)->qpdf().getAllPages().size(), 2u);

    engine.documents.at(first).revision += 1;  // as every change does
    auto changed = load_object_view(engine, first);
    ASSERT_TRUE(changed);
    EXPECT_NE(changed->get(), view->get());
    EXPECT_EQ(views_of(engine, first), 1u) << "the old view is replaced, not kept beside the new one";

    // No password is passed here, so the view has to be built with what was kept when the document
    // was opened.
    auto encrypted = load_object_view(engine, locked);
    ASSERT_TRUE(encrypted) << encrypted.error().message;
    EXPECT_EQ((*encrypted)->qpdf().getAllPages().size(), 3u);
    // The cache holds views of first and locked at this point. Loading third puts it at the front
    // and pushes out first, the one loaded longest ago, while locked stays.
    ASSERT_TRUE(load_object_view(engine, third));
    EXPECT_EQ(engine.object_views.entries.size(), 2u);
    EXPECT_EQ(engine.object_views.entries.front().document, third);
    EXPECT_EQ(views_of(engine, first), 0u);
    // A view handed out earlier stays usable after it left the cache.
    EXPECT_EQ((*changed)->qpdf().getAllPages().size(), 2u);

    auto missing = load_object_view(engine, 999);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code, "DOCUMENT_NOT_FOUND");
    EXPECT_EQ(engine.object_views.entries.size(), 2u);
  });
}

TEST(RewriteEdits, AFailedEditLeavesTheDocumentAsItWas) {
  on_engine([](Engine& engine) {
    const DocumentId id = open_fixture(engine, make_lettered_pdf(2));
    // This reference is held across the edits, so the checks below see the document's current
    // state.
    const OpenDocument& document = engine.documents.at(id);
    const FPDF_DOCUMENT pdf_before = document.pdf.get();

    auto refused = apply_rewrite_edit(engine, id, "test_edit",
                                      [](ObjectDocument&) -> Status { return fail(command_error("NO_PAGES")); });
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, "NO_PAGES");

    // An error returned by the edit keeps its own code, whereas a qpdf exception is turned into
    // PDF_REWRITE_FAILED with its text kept in the message.
    auto thrown = apply_rewrite_edit(engine, id, "test_edit", [](ObjectDocument&) -> Status {
      throw QPDFExc(qpdf_e_damaged_pdf, "document", "", 0, "made to fail");
    });
    ASSERT_FALSE(thrown);
    EXPECT_EQ(thrown.error().code, "PDF_REWRITE_FAILED");
    EXPECT_NE(thrown.error().message.find("made to fail"), std::string::npos) << thrown.error().message;

    EXPECT_EQ(document.revision, 1u);
    EXPECT_TRUE(document.history.undo.empty());
    EXPECT_EQ(document.pdf.get(), pdf_before);

    // A successful edit goes from revision 1 to 2 and replaces the PDFium handle, so a handle
    // taken before an edit must be fetched again afterwards.
    auto done = apply_rewrite_edit(engine, id, "test_edit", [](ObjectDocument& objects) -> Status {
      objects.qpdf().getRoot().replaceKey("/QvTest", QPDFObjectHandle::newInteger(1));
      return {};
    });
    ASSERT_TRUE(done) << done.error().message;
    EXPECT_EQ((*done)["revision"], 2);
    EXPECT_EQ((*done)["undoLabel"], "test_edit");
    EXPECT_NE(document.pdf.get(), pdf_before);
  });
}
