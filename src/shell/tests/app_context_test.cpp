// The application context's rules that the shell enforces: the policy header,
// the permission list and the URL checks.

#include <gtest/gtest.h>

#include "shell/app_context.h"

namespace {

// Compares the whole header, so an added, dropped or reordered directive fails the test. Inline
// content is allowed for styles only.
TEST(AppContext, ReleasePolicyForbidsInlineScriptFramesObjectsBaseAndForms) {
  const std::string policy = content_security_policy(build_app_context().release_policy);
  EXPECT_EQ(policy,
            "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
            "font-src 'self' data:; img-src 'self' data: blob:; connect-src 'self'; "
            "frame-src 'none'; object-src 'none'; base-uri 'none'; form-action 'none'");
}

TEST(AppContext, DevelopmentPolicyAddsOnlyTheDevelopmentServer) {
  const AppContext context = build_app_context();
  const std::string policy = content_security_policy(context.development_policy);
  // The closing semicolon is part of the search text, so the test also fails if another source
  // follows the development server in this directive.
  EXPECT_NE(policy.find("script-src 'self' 'unsafe-inline' http://127.0.0.1:3044;"), std::string::npos) << policy;
  EXPECT_NE(policy.find("connect-src 'self' http://127.0.0.1:3044 ws://127.0.0.1:3044;"), std::string::npos)
      << policy;
  // The looser development policy must still refuse frames.
  EXPECT_NE(policy.find("frame-src 'none'"), std::string::npos);
}

TEST(AppContext, PageScriptsRunInTheOriginWhateverItsPort) {
  EXPECT_EQ(user_script_pattern("quorvane://app"), "quorvane://app/*");
  EXPECT_EQ(user_script_pattern("http://127.0.0.1:3044"), "http://127.0.0.1/*");
}

TEST(AppContext, MainWindowStartsAt1320By880WithMinimum720By480) {
  const WindowConfig window = build_app_context().main_window;
  EXPECT_EQ(window.label, "main");
  EXPECT_EQ(window.title, "Quorvane PDF");
  EXPECT_EQ(std::make_pair(window.width, window.height), std::make_pair(1320, 880));
  EXPECT_EQ(std::make_pair(window.min_width, window.min_height), std::make_pair(720, 480));
}

// A grant needs both the exact operation name and the window's label. The same dialog operation is
// allowed on "main" and refused on "other", and a trailing space, a capital letter, a missing
// prefix or an empty name is enough for a refusal.
TEST(AppContext, PermissionListGrantsListedOperationsToWindowMainOnly) {
  const AppContext context = build_app_context();
  struct Case {
    const char* operation;
    const char* window;
    bool allowed;
  };
  const Case cases[] = {
      {"plugin:dialog|open", "main", true},
      {"plugin:dialog|message", "main", true},
      {"plugin:opener|open_url", "main", true},
      {"plugin:window|set_fullscreen", "main", true},
      {"plugin:window|set_title", "main", true},
      {"plugin:window-state|save_window_state", "main", true},
      {"plugin:dialog|open", "other", false},
      // Window changes the program never granted.
      {"plugin:window|set_size", "main", false},
      {"plugin:window|set_theme", "main", false},
      {"plugin:window|set_always_on_top", "main", false},
      // Names that only look like listed ones.
      {"plugin:window|set_title ", "main", false},
      {"plugin:Window|set_title", "main", false},
      {"window|set_title", "main", false},
      {"plugin:window", "main", false},
      {"plugin:shell|execute", "main", false},
      {"", "main", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shell_operation_allowed(context, c.operation, c.window), c.allowed)
        << c.operation << " on " << c.window;
  }
}

// The scheme is compared without regard to case, but it is not enough alone: http and https need
// "//" and something after it, and mailto needs an address. A space or a line break inside an
// otherwise good URL refuses it, and so does a missing scheme.
TEST(AppContext, OpenerAcceptsHttpHttpsAndMailtoOnly) {
  struct Case {
    const char* url;
    bool openable;
  };
  const Case cases[] = {
      {"https://example.org/docs", true},
      {"http://example.org", true},
      {"HTTPS://example.org", true},
      {"mailto:someone@example.org", true},
      {"tel:+15551234", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"quorvane://app/index.html", false},
      {"data:text/html,hi", false},
      {"https:", false},
      {"https:example.org", false},
      {"mailto:", false},
      {"https://example.org/a b", false},
      {"https://example.org/\n", false},
      {"example.org", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_openable_url(c.url), c.openable) << c.url;
}

TEST(AppContext, OriginMatchEndsAtTheHost) {
  EXPECT_TRUE(is_url_in_origin("quorvane://app/index.html", kAppOrigin));
  EXPECT_TRUE(is_url_in_origin("quorvane://app", kAppOrigin));
  EXPECT_TRUE(is_url_in_origin("QUORVANE://APP/x", kAppOrigin));
  EXPECT_FALSE(is_url_in_origin("quorvane://application/index.html", kAppOrigin));
  EXPECT_FALSE(is_url_in_origin("quorvane://app.evil.org/", kAppOrigin));
  EXPECT_FALSE(is_url_in_origin("quorvane://ap", kAppOrigin));
  EXPECT_FALSE(is_url_in_origin("https://app/", kAppOrigin));
  EXPECT_TRUE(is_url_in_origin("http://127.0.0.1:3044/", "http://127.0.0.1:3044"));
  EXPECT_FALSE(is_url_in_origin("http://127.0.0.1:30440/", "http://127.0.0.1:3044"));
}

}  // namespace
