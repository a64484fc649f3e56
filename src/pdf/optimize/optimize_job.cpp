/*
 * Runs one optimisation from snapshot to result, alternating between the worker and the engine.
 * optimize_document takes the snapshot on the engine, rewrites it on the worker, picks the smaller
 * of rewrite and baseline, and has the engine open the chosen bytes. Only then does it write a
 * file or ask the engine to commit. The snapshot's revision ties the two ends together, because
 * the document may be edited while the worker is busy.
 */
#include "pdf/optimize/optimize_job.h"

#include <filesystem>

#include "files/output_path.h"
#include "files/pdf_file.h"
#include "pdf/document/documents.h"
#include "pdf/engine/engine_call.h"
#include "pdf/history/edit_protocol.h"
#include "pdf/rewrite/object_document.h"
#include "pdf/rewrite/object_layer_call.h"
#include "pdf/rewrite/object_writer.h"

namespace {

// The file the document came from, read again, when it still is what was
// opened or saved (same size); none otherwise.
std::optional<SharedBytes> unchanged_file_bytes(const OptimizeSnapshot& snapshot) {
  if (!snapshot.unchanged_file) return std::nullopt;
  auto bytes = read_pdf_file(std::filesystem::path(*snapshot.unchanged_file));
  // A failed read is not an error here: the caller falls back to the snapshot's bytes. Only the
  // size is compared, not the content.
  if (!bytes || (*bytes)->size() != snapshot.file_size) return std::nullopt;
  return *bytes;
}

Result<SharedBytes> rewrite_snapshot(const OptimizeSnapshot& snapshot, const OptimizeOptions& options,
                                     const PassControl& control, OptimizeCounts& counts) {
  auto document = load_for_rewrite(snapshot.bytes, snapshot.password);
  if (!document) return fail(std::move(document.error()));
  auto passed = object_layer_call("OPTIMIZE_FAILED", [&]() -> Result<OptimizeCounts> {
    return optimize_objects(document->qpdf(), options, control);
  });
  if (!passed) return fail(std::move(passed.error()));
  // counts is filled only once the passes have succeeded; on failure it keeps the caller's values.
  counts = *passed;
  return write_compact(*document, options.object_streams, "OPTIMIZE_FAILED");
}

}  // namespace

Json optimize_result_json(const OptimizeResult& result) {
  Json json = Json::object();
  json["before"] = result.before;
  json["after"] = result.after;
  json["images"] = result.counts.images;
  json["fonts"] = result.counts.fonts;
  json["merged"] = result.counts.merged;
  json["removed"] = result.counts.removed;
  json["path"] = result.path ? Json(*result.path) : Json(nullptr);
  // result.state is set only when the result went into the open document, so a run with a path
  // reports null here.
  json["state"] = result.state ? *result.state : Json(nullptr);
  return json;
}

Result<OptimizeSnapshot> optimize_snapshot(Engine& engine, DocumentId id) {
  auto document = get_document(engine, id);
  if (!document) return fail(std::move(document.error()));
  OpenDocument& open = **document;
  // What a save would write now: after an earlier reduction, its own bytes.
  auto bytes = file_bytes(open);
  if (!bytes) return fail(std::move(bytes.error()));
  OptimizeSnapshot snapshot{*bytes, open.password, open.revision, std::nullopt, open.file_size};
  // With unsaved edits the file on disk no longer matches the document, so it must not serve as
  // the baseline.
  if (open.path && !open.history.dirty()) snapshot.unchanged_file = open.path;
  return snapshot;
}

Status verify_optimized(Engine& engine, const SharedBytes& bytes, const std::optional<std::string>& password) {
  // The opened document is dropped on return; the call only shows whether PDFium can load the
  // bytes with that password.
  auto opened = load_pdfium_document(engine, bytes, password);
  if (!opened) {
    return fail(error_with_message("OPTIMIZE_FAILED", opened.error().code + ": " + opened.error().message));
  }
  return {};
}

Result<Json> commit_optimized(Engine& engine, const OptimizeCommitRequest& request) {
  auto document = get_document(engine, request.document);
  if (!document) return fail(std::move(document.error()));
  // An edit made since the snapshot would be overwritten by these bytes, so a different revision
  // ends the commit before anything is touched.
  if ((*document)->revision != request.revision) return fail(command_error("DOCUMENT_CHANGED"));
  // A save writes the job's final bytes, so the size it reports is the size
  // of the saved file, and the object streams of a rewrite stay in it.
  if (!request.changed) {
    (*document)->kept_bytes = KeptBytes{(*document)->history.current, request.bytes};
    return document_state(engine, request.document);
  }
  if (auto pdfium = require_pdfium(engine); !pdfium) return fail(std::move(pdfium.error()));
  auto state = commit_bytes_edit(engine, request.document, "optimize", request.snapshot, request.bytes);
  // These two codes go to the caller unchanged. Other failures are reported as OPTIMIZE_FAILED but
  // keep their message.
  if (!state && state.error().code != "DOCUMENT_NOT_FOUND" && state.error().code != "INTERNAL") {
    return fail(error_with_message("OPTIMIZE_FAILED", state.error().message));
  }
  if (!state) return state;
  // The document is looked up again and history.current is read after the edit, so that the kept
  // bytes belong to the committed state and not to the one before it.
  auto committed = get_document(engine, request.document);
  if (!committed) return fail(std::move(committed.error()));
  (*committed)->kept_bytes = KeptBytes{(*committed)->history.current, request.bytes};
  return state;
}

Result<Json> optimize_document(JobContext& job, DocumentId id, const OptimizeOptions& options) {
  // The snapshot and the check run at background priority; only the final commit uses command
  // priority.
  auto snapshot = run_on_engine(job.queue(), kPriorityBackground,
                                [id](Engine& engine) { return optimize_snapshot(engine, id); });
  if (!snapshot) return fail(std::move(snapshot.error()));

  PassControl control;
  control.cancelled = [&job] { return job.cancel_requested(); };
  control.progress = [&job](uint32_t done, uint32_t total) { job.progress(done, total); };
  OptimizeCounts counts;
  auto rewritten = rewrite_snapshot(*snapshot, options, control, counts);
  if (!rewritten) return fail(std::move(rewritten.error()));

  const SharedBytes baseline = unchanged_file_bytes(*snapshot).value_or(snapshot->bytes);
  // A tie keeps the baseline: with both at 1000 bytes, before and after are both 1000 and the open
  // document gets no edit. The counts still tell what the passes did, even when their output is
  // discarded.
  const bool smaller = (*rewritten)->size() < baseline->size();
  SharedBytes final_bytes = smaller ? *rewritten : baseline;
  // Gives up this reference so that a rewrite that lost is not held in memory through the check;
  // one that won lives on in final_bytes.
  rewritten->reset();
  // Last look at the cancel request in this function: from here on the job verifies and delivers.
  if (auto cancelled = job.check_cancelled(); !cancelled) return fail(std::move(cancelled.error()));

  auto verified = run_on_engine(job.queue(), kPriorityBackground,
                                [final_bytes, password = snapshot->password](Engine& engine) {
                                  return verify_optimized(engine, final_bytes, password);
                                });
  if (!verified) return fail(std::move(verified.error()));

  OptimizeResult result;
  result.before = baseline->size();
  result.after = final_bytes->size();
  result.counts = counts;
  // With a path the open document is left alone, so no revision check is needed: the file holds
  // the document as it was at the snapshot.
  if (options.path) {
    const std::filesystem::path target = ensure_extension(std::filesystem::path(*options.path), "pdf");
    if (auto written = write_error(write_file_atomic(target, final_bytes->span())); !written) {
      return fail(std::move(written.error()));
    }
    result.path = path_text(target);
  } else {
    // snapshot->bytes, not the baseline, becomes the undo entry, because it is what the document
    // held when the job began.
    OptimizeCommitRequest request{final_bytes, snapshot->bytes, snapshot->revision, smaller, id};
    auto state = run_on_engine(job.queue(), kPriorityCommand,
                               [request = std::move(request)](Engine& engine) { return commit_optimized(engine, request); });
    if (!state) return fail(std::move(state.error()));
    result.state = std::move(*state);
  }
  Json outcome = Json::object();
  outcome["result"] = optimize_result_json(result);
  return outcome;
}
