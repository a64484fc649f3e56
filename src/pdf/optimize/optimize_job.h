#pragma once
// The optimisation job: a snapshot of the open document is rewritten by the
// passes on the worker thread, written with object streams (or encrypted
// again as loaded), kept only when smaller than what it replaces, checked
// by PDFium, and then written to a new file or committed as one undo step
// "optimize".
//
// What it replaces: while the document is unchanged since it was opened or
// saved, its file as it is on disk (PDFium's re-save of an unchanged
// document is often larger than the file); otherwise the snapshot, which is
// what a save would write (file_bytes). When the rewrite does not beat it,
// the result is that baseline: the open document stays as it is, and a
// "path" receives those bytes.
//
// A commit keeps the rewritten bytes with the document (kept_bytes), so that
// saving it writes them as they are: "after" is the size of the saved file,
// and the object streams the rewrite made stay in it.

#include <cstdint>
#include <optional>
#include <string>

#include "lib/bytes.h"
#include "lib/command_error.h"
#include "lib/json.h"
#include "pdf/document/open_document.h"
#include "pdf/engine/engine.h"
#include "pdf/jobs/job_worker.h"
#include "pdf/optimize/optimize_objects.h"
#include "pdf/optimize/optimize_options.h"

struct OptimizeSnapshot {
  SharedBytes bytes;
  std::optional<std::string> password;
  uint64_t revision = 0;
  // The document's file and its size at open or last save, when nothing
  // changed since then.
  std::optional<std::string> unchanged_file;
  uint64_t file_size = 0;
};

struct OptimizeCommitRequest {
  SharedBytes bytes;     // the final bytes
  SharedBytes snapshot;  // the document's bytes when the job began: the undo entry
  uint64_t revision = 0;
  bool changed = false;  // false: the baseline was kept, nothing to install
  DocumentId document = 0;
};

struct OptimizeResult {
  uint64_t before = 0;
  uint64_t after = 0;
  OptimizeCounts counts;
  std::optional<std::string> path;
  std::optional<Json> state;
};

Json optimize_result_json(const OptimizeResult& result);

// Engine jobs.
Result<OptimizeSnapshot> optimize_snapshot(Engine& engine, DocumentId id);
Status verify_optimized(Engine& engine, const SharedBytes& bytes, const std::optional<std::string>& password);
Result<Json> commit_optimized(Engine& engine, const OptimizeCommitRequest& request);

// The worker's driver; answers the "done" outcome {"result": ...}.
Result<Json> optimize_document(JobContext& job, DocumentId id, const OptimizeOptions& options);
