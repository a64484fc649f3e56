#pragma once
// The custom URI scheme "quorvane" that serves the embedded interface files
// to the web view: quorvane://app/<key>, "/" meaning "/index.html". Every
// response carries the release content security policy as a header; a key
// that is not in the table answers 404.

#include <webkit2/webkit2.h>

#include "shell/app_context.h"

// The context must outlive the web context.
void register_app_scheme(WebKitWebContext* web_context, const AppContext& context);
