// Over the shared corpus: moving the first text object of page 1 onto its
// own rectangle, and deleting it and undoing the delete, change nothing
// else. The saved page renders as before outside the object's rectangle and
// every other text object reads as before; after the undo the page is as it
// was everywhere. An edit may be refused (the page's content cannot be
// changed without touching other content): refusals must leave the
// document as it was, and they are counted and printed.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <map>

#include "pdf/content/content_edits.h"
#include "pdf/document/documents.h"
#include "pdf/history/undo_redo.h"
#include "support/corpus.h"
#include "support/fixtures.h"
#include "support/page_snapshot.h"
#include "support/test_engine.h"

namespace fs = std::filesystem;

namespace {

// Renders are one pixel per point: pages larger than this are passed over.
constexpr float kLargestSide = 2000;

struct Tally {
  size_t edited = 0;
  size_t changed = 0;
  std::map<std::string, size_t> refusals;  // by code
  std::vector<std::string> failures;
};

struct Target {
  uint32_t index = 0;
  Rect rect;
};

std::optional<Target> first_text_object(const Json& objects) {
  for (const Json& entry : objects) {
    if (entry["kind"] != "text") continue;
    const Rect rect = listed_rect(entry);
    if (rect.w > 0.6f && rect.h > 0.6f) return Target{entry["index"].get<uint32_t>(), rect};
  }
  return std::nullopt;
}

uint64_t revision_of(DocumentId doc) {
  return on_test_engine([doc](Engine& engine) -> Result<uint64_t> {
           auto document = get_document(engine, doc);
           return document ? (*document)->revision : 0;
         })
      .value_or(0);
}

// An edit's answer: true when it was made; a refusal is tallied and must
// leave the revision where it was.
bool made(const Result<Json>& answer, DocumentId doc, uint64_t revision, const std::string& file, Tally& tally) {
  if (answer) return true;
  tally.refusals[answer.error().code]++;
  std::printf("refused %s: %s %s\n", file.c_str(), answer.error().code.c_str(), answer.error().message.c_str());
  if (revision_of(doc) != revision) tally.failures.push_back(file + ": a refused edit changed the revision");
  return false;
}

void compare_saved(const PageSnapshot& before, const std::string& bytes, const Target& target,
                   const std::vector<std::string>& other_texts, int64_t shift, const std::string& what,
                   Tally& tally) {
  auto saved = snapshot_saved_page(bytes, 0);
  if (!saved) {
    tally.failures.push_back(what + ": the saved page does not open");
    return;
  }
  const size_t pixels = pixels_changed_outside(before.image, saved->image, {target.rect});
  const bool texts_same =
      listed_texts(saved->objects, shift == 0 ? std::vector<uint32_t>{target.index} : std::vector<uint32_t>{}) ==
      other_texts;
  if (pixels > 0 || !texts_same) {
    tally.changed++;
    tally.failures.push_back(what + ": " + std::to_string(pixels) + " pixels changed" +
                             (texts_same ? "" : ", other texts changed"));
  }
}

void sweep_file(const fs::path& file, Tally& tally) {
  const std::string name = file.filename().string();
  auto doc = try_open_test_document(read_file_bytes(file), name);
  if (!doc) return;
  struct Closer {
    DocumentId doc;
    ~Closer() {
      on_test_engine([d = doc](Engine& engine) -> Result<bool> { return close_document(engine, d); });
    }
  } closer{*doc};
  auto before = snapshot_page(*doc, 0);
  if (!before || before->image.width > kLargestSide || before->image.height > kLargestSide) return;
  auto target = first_text_object(before->objects);
  if (!target) return;
  tally.edited++;

  // A move onto its own rectangle.
  uint64_t revision = revision_of(*doc);
  auto moved = on_test_engine([&](Engine& engine) {
    return move_object(engine, *doc, 0, target->index,
                       InRect{target->rect.x, target->rect.y, target->rect.w, target->rect.h});
  });
  if (made(moved, *doc, revision, name + " (move)", tally)) {
    auto now = snapshot_page(*doc, 0);
    if (now) {
      compare_saved(*before, now->bytes, *target, listed_texts(before->objects, {target->index}), 0,
                    name + " (move)", tally);
    }
    on_test_engine([&](Engine& engine) { return undo_redo(engine, *doc, HistoryDirection::undo); });
  }

  // A delete, then undo.
  revision = revision_of(*doc);
  auto deleted = on_test_engine([&](Engine& engine) { return delete_object(engine, *doc, 0, target->index); });
  if (!made(deleted, *doc, revision, name + " (delete)", tally)) return;
  auto now = snapshot_page(*doc, 0);
  if (!now) return;
  compare_saved(*before, now->bytes, *target, listed_texts(before->objects, {target->index}, -1, target->index + 1),
                -1, name + " (delete)", tally);
  auto undone = on_test_engine([&](Engine& engine) { return undo_redo(engine, *doc, HistoryDirection::undo); });
  auto restored = snapshot_page(*doc, 0);
  if (!undone || !restored || pixels_changed_outside(before->image, restored->image, {}, 0, 0) > 0 ||
      restored->objects != before->objects) {
    tally.changed++;
    tally.failures.push_back(name + " (undo): the page is not as it was");
  }
}

}  // namespace

TEST(CorpusContentUntouched, MovingOrDeletingOneTextObjectChangesNothingElse) {
  const auto files = corpus_pdfs();
  if (files.empty()) GTEST_SKIP() << "the shared corpus is not beside this checkout";
  Tally tally;
  const auto start = std::chrono::steady_clock::now();
  for (const fs::path& file : files) sweep_file(file, tally);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  std::printf("%zu files edited in %.1f s, %zu pages changed\n", tally.edited, seconds, tally.changed);
  for (const auto& [code, count] : tally.refusals) std::printf("refusals %s: %zu\n", code.c_str(), count);
  for (const std::string& failure : tally.failures) ADD_FAILURE() << failure;
  EXPECT_GT(tally.edited, 50u);
  EXPECT_EQ(tally.changed, 0u);
}
