// quorvane-cmd: the headless command driver. Reads one JSON request per line
// from standard input and calls the same dispatch_command as the desktop
// application, printing one JSON line per reply, channel event or emitted
// event. See README.md for the line formats.

#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "commands/command_request.h"
#include "commands/dispatcher.h"
#include "startup/app_services.h"

namespace {

struct Output {
  std::mutex mutex;
  void line(const Json& value) {
    const std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    std::lock_guard lock(mutex);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }
};

// Counts outstanding calls and finished channels so that the reading loop can
// wait for one reply, for a channel's final event, or for everything.
struct Tracker {
  std::mutex mutex;
  std::condition_variable changed;
  size_t outstanding = 0;
  std::set<uint64_t> opened_channels;
  std::set<uint64_t> finished_channels;
  // The channels of each search started, so that cancelling it ends them: a
  // cancelled search sends no final event.
  std::map<uint64_t, std::vector<uint64_t>> search_channels;

  void started() {
    std::lock_guard lock(mutex);
    ++outstanding;
  }
  void replied() {
    {
      std::lock_guard lock(mutex);
      --outstanding;
    }
    changed.notify_all();
  }
  void channel_opened(uint64_t channel) {
    std::lock_guard lock(mutex);
    opened_channels.insert(channel);
  }
  void channel_finished(uint64_t channel) {
    {
      std::lock_guard lock(mutex);
      finished_channels.insert(channel);
    }
    changed.notify_all();
  }
  void search_started(uint64_t search, std::vector<uint64_t> channels) {
    std::lock_guard lock(mutex);
    search_channels[search] = std::move(channels);
  }
  void search_cancelled(uint64_t search) {
    {
      std::lock_guard lock(mutex);
      auto found = search_channels.find(search);
      if (found == search_channels.end()) return;
      finished_channels.insert(found->second.begin(), found->second.end());
      search_channels.erase(found);
    }
    changed.notify_all();
  }
  void wait_idle() {
    std::unique_lock lock(mutex);
    changed.wait(lock, [this] { return outstanding == 0; });
  }
  // Returns at once for a channel that no command took: it will never end.
  void wait_channel(uint64_t channel) {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] {
      return finished_channels.count(channel) > 0 || opened_channels.count(channel) == 0;
    });
  }
};

std::string hex_head(const ByteBuffer& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (size_t i = 0; i < bytes.size() && i < 16; ++i) {
    text += digits[bytes.data()[i] >> 4];
    text += digits[bytes.data()[i] & 15];
  }
  return text;
}

std::string id_file_name(const Json& id) {
  std::string name = id.is_string() ? id.get<std::string>() : id.dump();
  for (char& c : name) {
    if (c == '/' || c == '\0') c = '_';
  }
  return name.empty() || name == "." || name == ".." ? "_" + name : name;
}

// The channels a call took while its arguments were read.
using CallChannels = std::vector<uint64_t>;

// What the driver notes of a successful answer before printing it.
using OnAnswer = std::function<void(const Json& answer, const CallChannels& channels)>;

class DriverResponder : public Responder {
 public:
  DriverResponder(Json id, Output& out, Tracker& tracker, std::optional<std::filesystem::path> bytes_dir,
                  std::shared_ptr<const CallChannels> channels, OnAnswer on_answer)
      : id_(std::move(id)),
        out_(out),
        tracker_(tracker),
        bytes_dir_(std::move(bytes_dir)),
        channels_(std::move(channels)),
        on_answer_(std::move(on_answer)) {}

  void resolve_json(Json value) override {
    if (on_answer_) on_answer_(value, *channels_);
    finish({{"id", id_}, {"ok", std::move(value)}});
  }
  // A refused call sends nothing over its channels: waiting for them ends.
  void reject(Json value) override {
    finish({{"id", id_}, {"err", std::move(value)}});
    for (uint64_t channel : *channels_) tracker_.channel_finished(channel);
  }
  void resolve_bytes(SharedBytes bytes) override {
    if (bytes_dir_) {
      std::ofstream file(*bytes_dir_ / (id_file_name(id_) + ".bin"), std::ios::binary);
      file.write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
    }
    finish({{"id", id_}, {"bytes", bytes->size()}, {"head", hex_head(*bytes)}});
  }

 private:
  void finish(const Json& line) {
    out_.line(line);
    tracker_.replied();
  }
  Json id_;
  Output& out_;
  Tracker& tracker_;
  std::optional<std::filesystem::path> bytes_dir_;
  std::shared_ptr<const CallChannels> channels_;
  OnAnswer on_answer_;
};

// Searches end without a final event when cancelled; the driver ends their
// channels for "@wait" once "pdf_search_cancel" succeeds.
OnAnswer search_tracking(Tracker& tracker, const std::string& name, const Json& args) {
  if (name == "pdf_search_start") {
    return [&tracker](const Json& answer, const CallChannels& channels) {
      if (auto search = json_to<uint64_t>(answer)) tracker.search_started(*search, channels);
    };
  }
  if (name == "pdf_search_cancel" && args.is_object() && args.contains("search")) {
    auto search = json_to<uint64_t>(args["search"]);
    if (!search) return nullptr;
    return [&tracker, id = *search](const Json&, const CallChannels&) { tracker.search_cancelled(id); };
  }
  return nullptr;
}

class DriverChannel : public EventChannel {
 public:
  DriverChannel(uint64_t number, Output& out, Tracker& tracker)
      : number_(number), out_(out), tracker_(tracker) {}
  void send(Json event) override {
    bool final_event = false;
    if (event.is_object()) {
      auto type = event.find("type");
      final_event = type != event.end() && type->is_string() &&
                    (*type == "done" || *type == "failed" || *type == "cancelled");
    }
    out_.line({{"channel", number_}, {"event", std::move(event)}});
    if (final_event) tracker_.channel_finished(number_);
  }

 private:
  uint64_t number_;
  Output& out_;
  Tracker& tracker_;
};

class DriverHost : public CommandHost {
 public:
  DriverHost(Output& out, Tracker& tracker) : out_(out), tracker_(tracker) {}
  std::expected<ChannelPtr, std::string> channel_from_json(const Json& value) override {
    if (!value.is_object() || !value.contains("__channel")) {
      return std::unexpected(invalid_type(value, "a channel {\"__channel\": N}"));
    }
    auto number = json_to<uint64_t>(value["__channel"]);
    if (!number) return std::unexpected(number.error());
    tracker_.channel_opened(*number);
    if (call_channels_) call_channels_->push_back(*number);
    return std::make_shared<DriverChannel>(*number, out_, tracker_);
  }

  // Collects the channels the call being dispatched takes.
  void collect_channels_into(std::shared_ptr<CallChannels> channels) { call_channels_ = std::move(channels); }
  void emit(std::string_view event, Json payload) override {
    out_.line({{"emit", std::string(event)}, {"payload", std::move(payload)}});
  }

 private:
  Output& out_;
  Tracker& tracker_;
  std::shared_ptr<CallChannels> call_channels_;
};

int usage() {
  std::fprintf(stderr, "usage: quorvane-cmd [--pipeline] [--bytes-dir DIR] < requests.jsonl\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  bool pipeline = false;
  std::optional<std::filesystem::path> bytes_dir;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--pipeline") pipeline = true;
    else if (arg == "--bytes-dir" && i + 1 < argc) bytes_dir = argv[++i];
    else return usage();
  }

  // A driver run is often one short request: nothing is done ahead that
  // its first answer would wait behind.
  AppServiceOptions service_options;
  service_options.engine_warm_up = {.render_memory = false};
  auto services = start_app_services(service_options);
  if (!services) {
    std::fprintf(stderr, "%s\n", services.error().message.c_str());
    return 1;
  }
  Output out;
  Tracker tracker;
  DriverHost host(out, tracker);
  CommandContext context{(*services)->states, host, (*services)->runtime};

  std::string text;
  while (std::getline(std::cin, text)) {
    if (text.find_first_not_of(" \t\r") == std::string::npos) continue;
    auto parsed = parse_command_request(text);
    if (!parsed || !parsed->message.is_object()) {
      out.line({{"id", nullptr}, {"err", parsed ? "a request must be a JSON object" : parsed.error()}});
      continue;
    }
    const Json* request = &parsed->message;
    Json id = request->value("id", Json(nullptr));
    auto cmd = request->find("cmd");
    if (cmd == request->end() || !cmd->is_string()) {
      out.line({{"id", id}, {"err", "a request needs \"cmd\" as a string"}});
      continue;
    }
    const std::string name = cmd->get<std::string>();
    Json args = request->value("args", Json::object());

    if (name == "@wait") {
      auto channel = args.is_object() && args.contains("channel") ? json_to<uint64_t>(args["channel"])
                                                                  : std::unexpected(std::string("missing channel"));
      if (!channel) {
        out.line({{"id", id}, {"err", "@wait needs {\"channel\": N}: " + channel.error()}});
        continue;
      }
      tracker.wait_channel(*channel);
      continue;
    }

    if (name == "@idle") {
      // With --pipeline: lets later lines depend on every earlier answer.
      tracker.wait_idle();
      continue;
    }

    tracker.started();
    auto channels = std::make_shared<CallChannels>();
    host.collect_channels_into(channels);
    ReplyHandle reply(std::make_shared<DriverResponder>(id, out, tracker, bytes_dir, channels,
                                                        search_tracking(tracker, name, args)));
    if (!dispatch_command(context, name, &args, reply, &parsed->faults)) {
      reply.text_error(command_not_found_text(name));
    }
    host.collect_channels_into(nullptr);
    if (!pipeline) tracker.wait_idle();
  }
  tracker.wait_idle();
  std::fflush(stdout);
  // The engine thread is never joined; leave without running destructors
  // that could race with it.
  _exit(0);
}
