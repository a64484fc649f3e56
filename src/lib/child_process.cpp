#include "lib/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "lib/child_spawn.h"

namespace {

struct Pipe {
  OwnedFd read;
  OwnedFd write;
};

bool open_pipe(Pipe& pipe) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  pipe.read = OwnedFd(fds[0]);
  pipe.write = OwnedFd(fds[1]);
  return true;
}

// Reads both pipes until each reaches its end.
void drain(int out_fd, std::string& out, int err_fd, std::string& err) {
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* sinks[2] = {&out, &err};
  char buffer[65536];
  while (fds[0].fd >= 0 || fds[1].fd >= 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) sinks[i]->append(buffer, static_cast<size_t>(got));
      else if (got == 0 || (errno != EINTR && errno != EAGAIN)) fds[i].fd = -1;
    }
  }
}

}  // namespace

ChildOutcome run_child(const ChildCommand& command) {
  ChildOutcome outcome;
  Pipe out_pipe;
  Pipe err_pipe;
  if (!open_pipe(out_pipe) || (command.capture_error && !open_pipe(err_pipe))) {
    outcome.start_error = errno;
    return outcome;
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out_pipe.write.get(), STDOUT_FILENO);
  if (command.capture_error) {
    posix_spawn_file_actions_adddup2(&actions, err_pipe.write.get(), STDERR_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  }
  // Whatever other descriptors the process holds stay with it.
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

  std::vector<std::string> argument_texts;
  argument_texts.push_back(command.program);
  argument_texts.insert(argument_texts.end(), command.arguments.begin(), command.arguments.end());
  std::vector<std::string> environment_texts = child_environment(command.environment);
  std::vector<char*> argv = spawn_pointers(argument_texts);
  std::vector<char*> envp = spawn_pointers(environment_texts);

  pid_t pid = -1;
  const int spawned = ::posix_spawnp(&pid, command.program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  out_pipe.write.reset();
  err_pipe.write.reset();
  if (spawned != 0) {
    outcome.start_error = spawned;
    return outcome;
  }
  outcome.started = true;

  drain(out_pipe.read.get(), outcome.output, command.capture_error ? err_pipe.read.get() : -1,
        outcome.error_output);

  int status = 0;
  pid_t waited;
  do {
    waited = ::waitpid(pid, &status, 0);
  } while (waited < 0 && errno == EINTR);
  outcome.succeeded = waited == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return outcome;
}
