// The child-process runner every external program goes through: how a
// child ends, both output pipes read at once, what the child inherits
// (descriptors, environment, signal mask) and the detached start.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "lib/child_process.h"
#include "support/fixtures.h"

namespace fs = std::filesystem;

namespace {

// sh -c script, both outputs captured.
ChildCommand shell(std::string script) {
  ChildCommand command;
  command.program = "sh";
  command.arguments = {"-c", std::move(script)};
  command.output = ChildOutput::capture;
  command.error = ChildOutput::capture;
  return command;
}

TEST(ChildProcess, ReportsHowTheChildEnded) {
  struct Case {
    const char* script;
    int exit_status;
    int signal;
    bool succeeded;
  };
  const Case cases[] = {
      {"exit 0", 0, 0, true},
      {"exit 3", 3, 0, false},
      {"kill -TERM $$", -1, SIGTERM, false},
      {"kill -KILL $$", -1, SIGKILL, false},
  };
  for (const Case& c : cases) {
    const ChildOutcome outcome = run_child(shell(c.script));
    EXPECT_TRUE(outcome.started) << c.script;
    EXPECT_EQ(outcome.exit_status, c.exit_status) << c.script;
    EXPECT_EQ(outcome.signal, c.signal) << c.script;
    EXPECT_EQ(outcome.succeeded(), c.succeeded) << c.script;
  }
}

TEST(ChildProcess, AMissingProgramIsNotStarted) {
  ChildCommand command;
  command.program = "quorvane-no-such-program";
  const ChildOutcome outcome = run_child(command);
  EXPECT_FALSE(outcome.started);
  EXPECT_EQ(outcome.start_error, ENOENT);
  EXPECT_FALSE(outcome.succeeded());
}

TEST(ChildProcess, ReadsBothPipesTogether) {
  // A megabyte on standard error before anything on standard output: a
  // runner that read one pipe to its end first would wait for ever on a
  // full pipe.
  const ChildOutcome outcome = run_child(shell("head -c 1048576 /dev/zero >&2; echo done"));
  ASSERT_TRUE(outcome.succeeded());
  EXPECT_EQ(outcome.output, "done\n");
  EXPECT_EQ(outcome.error_output.size(), 1'048'576u);
}

TEST(ChildProcess, UncapturedStreamsGoToTheNullDevice) {
  ChildCommand command = shell("echo out; echo err >&2; cat");  // cat reads standard input
  command.output = ChildOutput::null_device;
  command.error = ChildOutput::null_device;
  const ChildOutcome outcome = run_child(command);
  EXPECT_TRUE(outcome.succeeded());
  EXPECT_EQ(outcome.output, "");
  EXPECT_EQ(outcome.error_output, "");
}

TEST(ChildProcess, HandsOnlyTheNamedDescriptorsAndTheEnvironment) {
  // Two pipes of ours without close-on-exec: the first one's read end is
  // handed over as 3, the second one's must not reach the child.
  int handed[2];
  int stray[2];
  ASSERT_EQ(::pipe(handed), 0);
  ASSERT_EQ(::pipe(stray), 0);
  ASSERT_EQ(::write(handed[1], "through 3", 9), 9);
  ::close(handed[1]);

  ChildCommand command = shell("ls /proc/$$/fd; cat <&3; echo \" $QV_CHILD_TEST $HOME\"");
  command.descriptors = {handed[0]};
  command.environment = {"QV_CHILD_TEST=set", "HOME=/nowhere"};
  const ChildOutcome outcome = run_child(command);
  ::close(handed[0]);
  ::close(stray[0]);
  ::close(stray[1]);
  ASSERT_TRUE(outcome.succeeded()) << outcome.error_output;
  EXPECT_EQ(outcome.output, "0\n1\n2\n3\nthrough 3 set /nowhere\n");
}

TEST(ChildProcess, StartsWithNoBlockedSignals) {
  sigset_t blocked, old;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGTERM);
  ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &blocked, &old), 0);
  ChildCommand command;
  command.program = "grep";  // no shell between: its own mask is the one it got
  command.arguments = {"SigBlk", "/proc/self/status"};
  command.output = ChildOutput::capture;
  const ChildOutcome outcome = run_child(command);
  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
  ASSERT_TRUE(outcome.succeeded());
  EXPECT_EQ(outcome.output, "SigBlk:\t0000000000000000\n");
}

TEST(ChildProcess, ADetachedChildRunsInASessionOfItsOwn) {
  const fs::path note = fresh_test_dir("child_process_detached") / "session";
  ChildCommand command;
  command.program = "sh";
  // Field 6 of /proc/PID/stat is the session id; "sh" has no space in it.
  command.arguments = {"-c", "echo $$ $(cut -d' ' -f6 /proc/$$/stat) > \"$0.part\" && mv \"$0.part\" \"$0\"",
                       note.string()};
  command.new_session = true;
  ASSERT_TRUE(start_detached(command));

  for (int i = 0; i < 500 && !fs::exists(note); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::ifstream in(note);
  pid_t pid = 0, session = 0;
  ASSERT_TRUE(in >> pid >> session);
  EXPECT_EQ(session, pid);
  EXPECT_NE(session, ::getsid(0));
}

}  // namespace
