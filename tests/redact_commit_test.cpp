// The redaction commit on the engine: it refuses a document that changed
// after the job took its snapshot, and leaves that change in place.

#include <gtest/gtest.h>

#include "pdf/document/documents.h"
#include "pdf/history/edit_protocol.h"
#include "pdf/redact/apply/redaction_commit.h"
#include "support/fixtures.h"
#include "support/test_engine.h"

namespace {

TEST(RedactionCommit, AnEditAfterTheSnapshotFailsWithDocumentChanged) {
  const DocumentId id = open_test_document(make_text_pdf({{"Secret"}}));
  auto outcome = on_test_engine([id](Engine& engine) -> Result<Json> {
    auto document = get_document(engine, id);
    if (!document) return fail(std::move(document.error()));
    RedactCommitRequest request;
    request.document = id;
    request.revision = (*document)->revision;
    request.scrubbed = (*document)->pdf.bytes();
    request.marks = {{0, {{0, 0, 300, 300}}}};
    // Another command changes the document before the commit runs (new
    // bytes, though the same: the snapshot itself would change nothing).
    auto edit = apply_bytes_edit(engine, id, "other_edit",
                                 [](const OpenDocument&, const SharedBytes& snapshot) -> Result<SharedBytes> {
                                   return std::make_shared<const ByteBuffer>(ByteBuffer::copy_of(snapshot->span()));
                                 });
    if (!edit) return fail(std::move(edit.error()));
    auto committed = redact(engine, request);
    if (committed) return fail(command_error("COMMITTED"));
    if (committed.error().code != "DOCUMENT_CHANGED") return fail(std::move(committed.error()));
    return document_state(engine, id);
  });
  ASSERT_TRUE(outcome.has_value()) << outcome.error().code;
  EXPECT_EQ((*outcome)["undoLabel"], "other_edit");
  EXPECT_EQ((*outcome)["revision"], 2);
}

}  // namespace
