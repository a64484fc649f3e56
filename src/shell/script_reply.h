#pragma once
// Answers one script message of the page's command bridge. Every call
// resolves its promise with an envelope:
//
//   {"ok": true, "value": v}                     a JSON reply
//   {"ok": true, "bytes": {"token": t, "length": n}}   a raw-byte reply
//   {"ok": false, "error": e}                    a CommandError object or a text
//
// Raw bytes never travel in the envelope: they go to the web-process
// extension in a memory file first (byte_transfer.h), and the page claims
// them by token.

#include <webkit2/webkit2.h>

#include <memory>

#include "commands/reply.h"
#include "shell/page_link.h"

// Main thread: creates the responder of one message. Takes its own references
// to reply and context.
std::shared_ptr<Responder> make_script_responder(std::shared_ptr<PageLink> page,
                                                 WebKitScriptMessageReply* reply, JSCContext* context);
