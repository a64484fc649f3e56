/*
 * Reads the arguments of the redaction commands, runs the matching redaction function and
 * publishes the table from command names to handlers. The two start commands stop at a bad
 * argument, check the patterns or the fill colour, start a background job on the engine's queue
 * and answer with what start_background_job returned. The other four pass a lambda to
 * answer_on_engine along with args and the reply. The lambdas hold their arguments by value, so
 * they do not depend on the handler's locals.
 */
#include "pdf/redact/redact_commands.h"

#include "commands/engine_command.h"
#include "pdf/engine/engine_handle.h"
#include "pdf/jobs/job_worker.h"
#include "pdf/redact/apply/apply_redactions.h"
#include "pdf/redact/apply/remaining_cleanup.h"
#include "pdf/redact/find/find_redactions.h"
#include "pdf/redact/redaction_analysis.h"
#include "pdf/stamp/stamp_model.h"

namespace {

using CharRanges = std::vector<std::pair<uint32_t, uint32_t>>;

// [[start, end], ...]: each range an array of exactly two unsigned integers.
std::expected<CharRanges, std::string> read_ranges(const Json& value) {
  // [[0, 5], [9, 12]] gives the pairs (0, 5) and (9, 12), and an empty array gives an empty list.
  // The first bad item ends the reading with its error, so the caller gets all ranges or none.
  if (!value.is_array()) return std::unexpected(invalid_type(value, "a sequence"));
  CharRanges ranges;
  for (const Json& item : value) {
    if (!item.is_array()) return std::unexpected(invalid_type(item, "a tuple of size 2"));
    if (item.size() != 2) {
      return std::unexpected("invalid length " + std::to_string(item.size()) + ", expected a tuple of size 2");
    }
    auto start = json_to<uint32_t>(item[0]);
    if (!start) return std::unexpected(start.error());
    auto end = json_to<uint32_t>(item[1]);
    if (!end) return std::unexpected(end.error());
    ranges.emplace_back(*start, *end);
  }
  return ranges;
}

// Checks the patterns at once, so that a bad one is answered before any job
// exists; the worker compiles them again for itself.
void cmd_pdf_redact_find_start(CommandContext&, ArgReader& args, ReplyHandle reply) {
  // The arguments are all read before args.ok() is asked once, which is why query and channel must
  // not be used above that check.
  auto engine = args.state<EngineHandle>("state");
  auto doc = args.required<DocumentId>("doc");
  auto query = args.required<FindQuery>("query");
  auto channel = args.channel("onEvent");
  if (!args.ok()) return args.reject(std::move(reply));
  // The compiled matchers live only inside this if; what counts is the error. The check has to
  // come before query is moved into the job's lambda below.
  if (auto compiled = compile_matchers(query); !compiled) return reply.error(std::move(compiled.error()));
  auto job = start_background_job("pdf-redact-find", engine->queue, std::move(channel),
                                  [doc, query = std::move(query)](JobContext& context) {
                                    return find_redactions(context, doc, query);
                                  });
  // The reply was not moved into the job, so it is still here to answer a job that could not start
  // or to return the started one.
  if (!job) return reply.error(std::move(job.error()));
  reply.ok(*job);
}

void cmd_pdf_redact_rects(CommandContext&, ArgReader& args, ReplyHandle reply) {
  auto doc = args.required<DocumentId>("doc");
  auto page = args.required<uint32_t>("page");
  auto raw = args.required<Json>("ranges");
  CharRanges ranges;
  // The ranges are interpreted only when every argument was read, since raw holds nothing
  // meaningful otherwise. An error is recorded under "ranges" in args, not answered here, because
  // the reply goes on to answer_on_engine together with args.
  if (args.ok()) {
    auto read = read_ranges(raw);
    if (read) ranges = std::move(*read);
    else args.fail("ranges", read.error());
  }
  answer_on_engine(args, std::move(reply), kPriorityCommand,
                   [doc, page, ranges = std::move(ranges)](Engine& engine) {
                     return selection_rects(engine, doc, page, ranges);
                   });
}

void cmd_pdf_redact_analyze(CommandContext&, ArgReader& args, ReplyHandle reply) {
  auto doc = args.required<DocumentId>("doc");
  auto marks = args.required<std::vector<Mark>>("marks");
  // The marks move into the lambda, which hands them on by reference; they live as long as the
  // lambda does.
  answer_on_engine(args, std::move(reply), kPriorityCommand, [doc, marks = std::move(marks)](Engine& engine) {
    return analyze_redactions(engine, doc, marks);
  });
}

void cmd_pdf_redact_apply_start(CommandContext&, ArgReader& args, ReplyHandle reply) {
  auto engine = args.state<EngineHandle>("state");
  auto doc = args.required<DocumentId>("doc");
  auto marks = args.required<std::vector<Mark>>("marks");
  auto options = args.required<ApplyOptions>("options");
  auto channel = args.channel("onEvent");
  if (!args.ok()) return args.reject(std::move(reply));
  // The parsed colour is dropped, as options carries the text itself into the job. Testing it here
  // answers a malformed colour directly, before a job exists and before options is moved.
  if (auto fill = parse_color(options.fill); !fill) return reply.error(std::move(fill.error()));
  auto job = start_background_job("pdf-redact", engine->queue, std::move(channel),
                                  [doc, marks = std::move(marks), options = std::move(options)](JobContext& context) {
                                    return apply_redactions(context, doc, marks, options);
                                  });
  if (!job) return reply.error(std::move(job.error()));
  reply.ok(*job);
}

// Where the texts of an applied redaction still are outside page content.
void cmd_pdf_redact_remaining(CommandContext&, ArgReader& args, ReplyHandle reply) {
  auto doc = args.required<DocumentId>("doc");
  auto texts = args.required<std::vector<std::string>>("texts");
  answer_on_engine(args, std::move(reply), kPriorityCommand, [doc, texts = std::move(texts)](Engine& engine) {
    return remaining_report(engine, doc, texts);
  });
}

void cmd_pdf_redact_remove_remaining(CommandContext&, ArgReader& args, ReplyHandle reply) {
  auto doc = args.required<DocumentId>("doc");
  auto texts = args.required<std::vector<std::string>>("texts");
  // Takes the same document and texts as the report above, so a caller can pass on the list it has
  // just asked about.
  answer_on_engine(args, std::move(reply), kPriorityCommand, [doc, texts = std::move(texts)](Engine& engine) {
    return remove_remaining_terms(engine, doc, texts);
  });
}

// The start commands are sync because they answer within the handler itself; the async rows are
// the handlers that leave the answer to answer_on_engine. A handler that changes from one way to
// the other needs its kind changed too.
constexpr CommandRow kRows[] = {
    {"pdf_redact_find_start", CommandKind::sync, cmd_pdf_redact_find_start},
    {"pdf_redact_rects", CommandKind::async, cmd_pdf_redact_rects},
    {"pdf_redact_analyze", CommandKind::async, cmd_pdf_redact_analyze},
    {"pdf_redact_apply_start", CommandKind::sync, cmd_pdf_redact_apply_start},
    {"pdf_redact_remaining", CommandKind::async, cmd_pdf_redact_remaining},
    {"pdf_redact_remove_remaining", CommandKind::async, cmd_pdf_redact_remove_remaining},
};

}  // namespace

// The span points at a constant array with static storage, so it stays valid for the whole run.
std::span<const CommandRow> redact_commands() { return kRows; }
