#pragma once
// Bridge messages answered only by a shell started with --automation, for
// end-to-end tests and benchmarks of the bridge itself:
//
//   {"automation": "bytes", "args": {"size": N, "seed": S}}
//       a raw reply of N bytes (at most 256 MiB), byte i = (i * 131 + S) mod 256,
//       answered from a worker thread as the engine's replies are.
//   {"automation": "channel", "args": {"onEvent": channel, "count": N}}
//       answers null, then sends {"type": "progress", "done": i, "total": N}
//       for i = 1..N and finally {"type": "done"} over the channel from a
//       worker thread, as background jobs do.
//   {"automation": "message_box", "args": {"answer"?: "ok" | "cancel"}}
//       the message box open over the window: {message, buttons: [labels]};
//       with an answer it is then closed as by that button. A text error when
//       no box is open.
//   {"automation": "file_dialog", "args": {"paths"?: [path, ...], "cancel"?: bool}}
//       the file chooser open over the window: {save, multiple, directory,
//       defaultPath, filters}; with paths it is then closed as if they were
//       chosen, with cancel as cancelled. A text error when none is open.

#include <string_view>

#include "commands/arg_reader.h"
#include "commands/reply.h"
#include "lib/json.h"

class MainWindow;

void run_automation_hook(MainWindow& window, std::string_view hook, const Json& args, ReplyHandle reply,
                         const ArgumentFaults* faults = nullptr);
