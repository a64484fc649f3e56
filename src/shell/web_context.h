#pragma once
// The application's own WebKitWebContext: website data (local storage) kept
// under the data and cache folders so it survives restarts, the web-process
// sandbox on, the "quorvane" scheme, the web-process extension that receives
// raw replies, and, in automation mode, WebDriver sessions that drive the
// window "main".

#include <webkit2/webkit2.h>

class ShellApp;

// Fatal when the data or cache folder cannot be resolved.
WebKitWebContext* create_web_context(ShellApp& app);
