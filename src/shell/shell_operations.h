#pragma once
// The shell's own operations the page may call ("plugin:dialog|open",
// "plugin:window|set_title", ...). Each is checked against the permission
// list for the calling window before it runs; a refused, unknown or
// unavailable operation, and an argument error, answer a plain text.
//
// Operations and their arguments:
//   dialog|open      {multiple?, directory?, filters?: [{name, extensions}], defaultPath?, title?}
//                    -> null | path | [paths]
//   dialog|save      {defaultPath?, filters?, title?} -> null | path
//   dialog|message   {message, title?, kind?, okLabel?, cancelLabel?} -> boolean (OK chosen)
//   opener|open_url  {url} -> null; only http, https and mailto URLs
//   window|title, set_title {title}, is_fullscreen, set_fullscreen {value},
//         is_maximized, toggle_maximize, internal_toggle_maximize, minimize,
//         is_minimized, is_visible, is_focused, is_decorated, is_resizable,
//         inner_size, outer_size, inner_position, outer_position,
//         scale_factor, start_dragging, close, destroy
//   event|listen, unlisten {event}: "window://close-requested" makes closing
//         the window ask the page first; the page then calls window|destroy
//   window-state|filename, save_window_state, restore_state
//   app|name, version, identifier

#include <string_view>

#include "commands/arg_reader.h"
#include "commands/reply.h"
#include "lib/json.h"

class MainWindow;

void run_shell_operation(MainWindow& window, std::string_view operation, const Json& args, ReplyHandle reply,
                         const ArgumentFaults* faults = nullptr);
