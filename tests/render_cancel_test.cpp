// Withdrawing queued renders by ticket. The engine is held busy by a job of
// the test's own, so what is still queued when "pdf_render_cancel" arrives
// is known exactly; commands go through the same dispatch_command as every
// front end.

#include <gtest/gtest.h>

#include <future>
#include <map>
#include <mutex>

#include "commands/dispatcher.h"
#include "startup/app_services.h"
#include "pdf/engine/engine_handle.h"
#include "support/fixtures.h"

namespace fs = std::filesystem;

namespace {

// Every answer, by request name.
class Answers {
 public:
  class Slot : public Responder {
   public:
    explicit Slot(std::promise<Json> promise) : promise_(std::move(promise)) {}
    void resolve_json(Json value) override { promise_.set_value({{"ok", std::move(value)}}); }
    void resolve_bytes(SharedBytes bytes) override { promise_.set_value({{"bytes", bytes->size()}}); }
    void reject(Json value) override { promise_.set_value({{"err", std::move(value)}}); }

   private:
    std::promise<Json> promise_;
  };

  std::shared_ptr<Responder> slot(const std::string& name) {
    std::promise<Json> promise;
    pending_[name] = promise.get_future();
    return std::make_shared<Slot>(std::move(promise));
  }
  Json get(const std::string& name) { return pending_.at(name).get(); }

 private:
  std::map<std::string, std::future<Json>> pending_;
};

class NoHost : public CommandHost {
 public:
  std::expected<ChannelPtr, std::string> channel_from_json(const Json&) override {
    return std::unexpected(std::string("no channels here"));
  }
  void emit(std::string_view, Json) override {}
};

}  // namespace

TEST(RenderCancel, WithdrawsQueuedRendersByTicketAndRunsTheRest) {
  const fs::path dir = fresh_test_dir("render-cancel");
  const fs::path file = write_fixture(dir / "pages.pdf", make_lettered_pdf(3));

  auto services = start_app_services({});
  ASSERT_TRUE(services);
  NoHost host;
  CommandContext context{(*services)->states, host, (*services)->runtime};
  Answers answers;
  // As the front ends parse it from text, so that numbers are typed alike.
  auto send = [&](const std::string& name, const std::string& cmd, const Json& built) {
    Json args = Json::parse(built.dump());
    ReplyHandle reply(answers.slot(name));
    ASSERT_TRUE(dispatch_command(context, cmd, &args, reply));
  };

  send("open", "pdf_open", {{"path", file.string()}});
  ASSERT_EQ(answers.get("open")["ok"]["id"], 1);

  // Hold the engine until every request below is queued.
  std::promise<void> release;
  auto engine = (*services)->states.get<EngineHandle>();
  engine->queue->submit(0, std::nullopt, [gate = release.get_future().share()](Engine&) { gate.wait(); });

  send("seven-a", "pdf_render", {{"doc", 1}, {"page", 0}, {"scale", 1}, {"ticket", 7}});
  send("seven-b", "pdf_render", {{"doc", 1}, {"page", 1}, {"scale", 1}, {"ticket", 7}, {"priority", "prefetch"}});
  send("eight", "pdf_render", {{"doc", 1}, {"page", 2}, {"scale", 1}, {"ticket", 8}});
  send("untagged", "pdf_render", {{"doc", 1}, {"page", 0}, {"scale", 0.5}});
  send("cancel", "pdf_render_cancel", {{"tickets", {7, 9}}});
  send("again", "pdf_render_cancel", {{"tickets", {7}}});
  release.set_value();

  EXPECT_EQ(answers.get("cancel")["ok"], 2);
  EXPECT_EQ(answers.get("again")["ok"], 0);
  const Json cancelled = {{"err", {{"code", "CANCELLED"}, {"message", "CANCELLED"}}}};
  EXPECT_EQ(answers.get("seven-a"), cancelled);
  EXPECT_EQ(answers.get("seven-b"), cancelled);
  EXPECT_EQ(answers.get("eight"), Json({{"bytes", 8 + 612 * 792 * 4}}));
  EXPECT_EQ(answers.get("untagged"), Json({{"bytes", 8 + 306 * 396 * 4}}));
}
