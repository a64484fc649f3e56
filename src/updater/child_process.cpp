/*
 * Runs external programs through posix_spawnp, either waiting for the exit status or leaving the
 * wait to a background thread. Both public functions start the child through the same helper,
 * which hands back a process id that its caller must reap with waitpid. Failures to start come
 * back as text.
 */
#include "updater/child_process.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <thread>

#include "lib/command_error.h"

extern char** environ;

namespace {

std::expected<pid_t, std::string> spawn(const std::vector<std::string>& argv, bool new_session) {
  if (argv.empty()) return std::unexpected(std::string("no program to run"));
  std::vector<char*> pointers;
  for (const std::string& argument : argv) pointers.push_back(const_cast<char*>(argument.c_str()));
  pointers.push_back(nullptr);

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  if (new_session) posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  pid_t pid = 0;
  // posix_spawnp returns the error number itself, so status is turned into text here and not
  // errno.
  const int status = posix_spawnp(&pid, pointers[0], nullptr, &attributes, pointers.data(), environ);
  posix_spawnattr_destroy(&attributes);
  if (status != 0) return std::unexpected(os_error_text(status));
  return pid;
}

}  // namespace

std::expected<int, std::string> run_program(const std::vector<std::string>& argv) {
  auto pid = spawn(argv, false);
  if (!pid) return std::unexpected(pid.error());
  int status = 0;
  while (waitpid(*pid, &status, 0) < 0) {
    if (errno != EINTR) return std::unexpected(os_error_text(errno));
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A program ended by signal 9 gives 137, which looks the same as a program that exits with 137
  // by itself.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

std::expected<void, std::string> start_detached(const std::vector<std::string>& argv) {
  auto pid = spawn(argv, true);
  if (!pid) return std::unexpected(pid.error());
  try {
    // The id is copied into the lambda because the thread outlives this call.
    std::thread([pid = *pid] {
      int status = 0;
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error&) {
    // Without a reaper the child stays a zombie until this process ends.
  }
  return {};
}
