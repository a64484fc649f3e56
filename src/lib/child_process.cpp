/*
 * Starts other programs through posix_spawnp and, when asked, collects their output and the way
 * they ended. start_child turns a ChildCommand into file actions, signal settings and argument and
 * environment arrays, and leaves the running child for its caller to reap. run_child drains the
 * captured pipes and then waits, while start_detached moves the waiting to a thread. System errors
 * on starting come back as errno values.
 */
#include "lib/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <system_error>
#include <thread>

extern char** environ;

namespace {

struct Pipe {
  OwnedFd read;
  OwnedFd write;
};

int open_pipe(Pipe& pipe) {
  int fds[2];
  // Close-on-exec keeps both ends out of programs started elsewhere in the process; dup2 clears
  // the flag on the copy the child is meant to keep.
  if (::pipe2(fds, O_CLOEXEC) != 0) return errno;
  pipe.read = OwnedFd(fds[0]);
  pipe.write = OwnedFd(fds[1]);
  return 0;
}

std::string_view env_name(std::string_view entry) { return entry.substr(0, entry.find('=')); }

// Our environment with each "NAME=value" of overrides put in place of any
// entry of that name.
std::vector<std::string> child_environment(const std::vector<std::string>& overrides) {
  std::vector<std::string> out;
  for (char** entry = environ; entry && *entry; ++entry) {
    std::string_view text(*entry);
    bool replaced = false;
    // Only names are compared, so an override "LANG=C" drops an inherited "LANG=en_US.UTF-8" and
    // is itself appended after the loop.
    for (const auto& override_entry : overrides) replaced = replaced || env_name(override_entry) == env_name(text);
    if (!replaced) out.emplace_back(text);
  }
  out.insert(out.end(), overrides.begin(), overrides.end());
  return out;
}

// The texts as the null-terminated array of pointers posix_spawn takes; the
// texts must outlive it.
std::vector<char*> spawn_pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  out.reserve(texts.size() + 1);
  for (auto& text : texts) out.push_back(text.data());
  out.push_back(nullptr);
  return out;
}

// Owns what posix_spawn is told.
class SpawnSettings {
 public:
  SpawnSettings() {
    posix_spawn_file_actions_init(&actions_);
    posix_spawnattr_init(&attributes_);
  }
  ~SpawnSettings() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attributes_);
  }
  // A copy would make two destructors release the same spawn objects.
  SpawnSettings(const SpawnSettings&) = delete;
  SpawnSettings& operator=(const SpawnSettings&) = delete;
  posix_spawn_file_actions_t* actions() { return &actions_; }
  posix_spawnattr_t* attributes() { return &attributes_; }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
};

void connect_output(posix_spawn_file_actions_t* actions, ChildOutput kind, const Pipe& pipe, int target) {
  switch (kind) {
    case ChildOutput::null_device: posix_spawn_file_actions_addopen(actions, target, "/dev/null", O_WRONLY, 0); break;
    case ChildOutput::inherit: break;
    case ChildOutput::capture: posix_spawn_file_actions_adddup2(actions, pipe.write.get(), target); break;
  }
}

// Reads both pipes until each reaches its end (a descriptor of -1 is not
// read).
void drain(int out_fd, std::string& out, int err_fd, std::string& err) {
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* sinks[2] = {&out, &err};
  char buffer[65536];
  // poll skips negative descriptors, so setting one to -1 retires that stream while the other is
  // still read. The end of a pipe comes only when every copy of its write end is closed, including
  // copies held by the child's own children.
  while (fds[0].fd >= 0 || fds[1].fd >= 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    for (int i = 0; i < 2; ++i) {
      // A hang-up also sets revents, so the read below still fetches what is left in the pipe
      // before it returns 0.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) sinks[i]->append(buffer, static_cast<size_t>(got));
      else if (got == 0 || (errno != EINTR && errno != EAGAIN)) fds[i].fd = -1;
    }
  }
}

}  // namespace

std::expected<StartedChild, int> start_child(const ChildCommand& command) {
  Pipe out_pipe;
  Pipe err_pipe;
  if (command.output == ChildOutput::capture) {
    if (const int error = open_pipe(out_pipe)) return std::unexpected(error);
  }
  if (command.error == ChildOutput::capture) {
    if (const int error = open_pipe(err_pipe)) return std::unexpected(error);
  }
  // Copies numbered above every descriptor the child is given, so that
  // dup2 onto 3, 4, ... never meets a source that is itself one of those.
  const int first_free = STDERR_FILENO + 1 + static_cast<int>(command.descriptors.size());
  std::vector<OwnedFd> handed;
  for (int fd : command.descriptors) {
    // Picks the lowest free number from first_free up: with two descriptors to hand over, the
    // child gets 3 and 4 and the copies start at 5. The copies close when this function returns,
    // and the caller's own descriptors stay open.
    OwnedFd copy(::fcntl(fd, F_DUPFD_CLOEXEC, first_free));
    if (!copy) return std::unexpected(errno);
    handed.push_back(std::move(copy));
  }

  SpawnSettings settings;
  posix_spawn_file_actions_t* actions = settings.actions();
  if (!command.inherit_input) posix_spawn_file_actions_addopen(actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // The streams are connected before the handed descriptors because the pipe ends were not moved
  // above first_free: a write end numbered 3 would be overwritten by the first dup2 below.
  connect_output(actions, command.output, out_pipe, STDOUT_FILENO);
  connect_output(actions, command.error, err_pipe, STDERR_FILENO);
  for (size_t i = 0; i < handed.size(); ++i) {
    posix_spawn_file_actions_adddup2(actions, handed[i].get(), STDERR_FILENO + 1 + static_cast<int>(i));
  }
  // Whatever other descriptors the process holds stay with it.
  posix_spawn_file_actions_addclosefrom_np(actions, first_free);

  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  // Blocked and ignored signals survive exec, so without both settings a child could start deaf to
  // signals this process blocks or ignores.
  posix_spawnattr_setsigmask(settings.attributes(), &none);
  posix_spawnattr_setsigdefault(settings.attributes(), &all);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (command.new_session) flags |= POSIX_SPAWN_SETSID;
  posix_spawnattr_setflags(settings.attributes(), flags);

  std::vector<std::string> argument_texts;
  argument_texts.push_back(command.name.empty() ? command.program : command.name);
  argument_texts.insert(argument_texts.end(), command.arguments.begin(), command.arguments.end());
  std::vector<std::string> environment_texts = child_environment(command.environment);
  std::vector<char*> argv = spawn_pointers(argument_texts);
  std::vector<char*> envp = spawn_pointers(environment_texts);

  pid_t pid = -1;
  // The error is the return value, not errno. The argument and environment texts stay alive in
  // this scope until the call is over.
  const int spawned =
      ::posix_spawnp(&pid, command.program.c_str(), actions, settings.attributes(), argv.data(), envp.data());
  if (spawned != 0) return std::unexpected(spawned);
  // Only the read ends leave this function. Our write ends close on return; if they stayed open,
  // drain would never see the end of the stream.
  return StartedChild{pid, std::move(out_pipe.read), std::move(err_pipe.read)};
}

ChildOutcome run_child(const ChildCommand& command) {
  ChildOutcome outcome;
  auto child = start_child(command);
  if (!child) {
    outcome.start_error = child.error();
    return outcome;
  }
  outcome.started = true;

  // Draining comes before waiting: a child that fills a pipe blocks until someone reads, so
  // waiting first could hang both processes.
  drain(child->output ? child->output.get() : -1, outcome.output, child->error ? child->error.get() : -1,
        outcome.error_output);

  int status = 0;
  while (::waitpid(child->pid, &status, 0) < 0) {
    if (errno != EINTR) {
      outcome.wait_error = errno;
      return outcome;
    }
  }
  // At most one of these two applies, so after a signal exit_status keeps its -1 and after a
  // normal exit signal keeps its 0.
  if (WIFEXITED(status)) outcome.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
  return outcome;
}

std::expected<void, int> start_detached(const ChildCommand& command) {
  auto child = start_child(command);
  if (!child) return std::unexpected(child.error());
  try {
    // The thread copies just the process id, because child goes out of scope, closing any pipe
    // ends, as soon as this function returns.
    std::thread([pid = child->pid] {
      int status = 0;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error&) {
    // Without a reaper the child stays a zombie until this process ends.
  }
  return {};
}

bool is_executable_file(const std::filesystem::path& path) {
  std::error_code error;
  // With the error_code overload a missing or unreadable path gives false instead of an exception.
  return std::filesystem::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}
