#pragma once
// The page's command bridge: one script message handler with reply.
//
// The page posts a JSON text, either a back-end command
//   {"cmd": "pdf_open", "args": {...}}
// or a shell operation checked against the permission list
//   {"shell": "plugin:dialog|open", "args": {...}}
// and its promise resolves with the envelope of script_reply.h. Messages from
// any page outside the application's origin are refused.

#include <webkit2/webkit2.h>

class MainWindow;

void handle_bridge_message(MainWindow& window, JSCValue* message, WebKitScriptMessageReply* reply);
