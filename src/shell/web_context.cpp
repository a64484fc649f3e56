#include "shell/web_context.h"

#include <unistd.h>

#include <cstdio>

#include <filesystem>

#include "lib/app_paths.h"
#include "shell/app_scheme.h"
#include "shell/main_window.h"
#include "shell/shell_app.h"

namespace fs = std::filesystem;

namespace {

// The folder of the web-process extension: beside the program in a build
// tree, under lib/quorvane-pdf when installed.
std::optional<fs::path> find_extension_dir() {
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  const fs::path candidates[] = {program.parent_path() / "webext",
                                 program.parent_path().parent_path() / "lib" / "quorvane-pdf" / "webext"};
  for (const auto& candidate : candidates) {
    if (fs::exists(candidate / "libquorvane-webext.so", error)) return candidate;
  }
  return std::nullopt;
}

struct ExtensionSetup {
  std::string directory;
  std::string origin;
};

void on_initialize_web_extensions(WebKitWebContext* context, gpointer data) {
  const auto& setup = *static_cast<const ExtensionSetup*>(data);
  webkit_web_context_set_web_extensions_directory(context, setup.directory.c_str());
  webkit_web_context_set_web_extensions_initialization_user_data(context, g_variant_new_string(setup.origin.c_str()));
}

WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer app) {
  return static_cast<ShellApp*>(app)->main_window().view();
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer app) {
  const AppContext& context = static_cast<ShellApp*>(app)->context();
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, context.product_name.c_str());
  webkit_application_info_set_version(info, 0, 1, 1);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), app);
}

}  // namespace

WebKitWebContext* create_web_context(ShellApp& app) {
  auto data = app_data_dir();
  if (!data) fatal_error("Failed to setup app: error encountered during setup hook: " + data.error().message);
  // Only the data folder is needed to start; without a cache folder of its
  // own the web view keeps its cache where WebKit puts it by default.
  auto cache = app_cache_dir();
  const std::string data_folder = (*data / "webkit").string();
  WebKitWebsiteDataManager* manager =
      cache ? WEBKIT_WEBSITE_DATA_MANAGER(g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory",
                                                       data_folder.c_str(), "base-cache-directory",
                                                       (*cache / "webkit").c_str(), nullptr))
            : WEBKIT_WEBSITE_DATA_MANAGER(
                  g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", data_folder.c_str(), nullptr));
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);

  // WebKitGTK 2.50 crashes in webkit_web_context_add_path_to_sandbox when the
  // home folder does not exist; the page then runs without the sandbox (it
  // only ever shows the embedded files). Drop this once WebKit copes.
  const bool home_exists = g_file_test(g_get_home_dir(), G_FILE_TEST_IS_DIR);
  if (!home_exists) {
    std::fprintf(stderr, "quorvane-pdf: the home folder %s does not exist; web content runs without its sandbox\n",
                 g_get_home_dir());
  }
  webkit_web_context_set_sandbox_enabled(context, home_exists);

  if (auto directory = find_extension_dir()) {
    // The sandbox hides every folder it is not told about, extensions included.
    if (home_exists) webkit_web_context_add_path_to_sandbox(context, directory->c_str(), TRUE);
    auto* setup = new ExtensionSetup{directory->string(), app.page_origin()};
    g_signal_connect_data(context, "initialize-web-extensions", G_CALLBACK(on_initialize_web_extensions), setup,
                          [](gpointer d, GClosure*) { delete static_cast<ExtensionSetup*>(d); }, GConnectFlags(0));
  }

  register_app_scheme(context, app.context());

  if (app.options().automation) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), &app);
  }
  return context;
}
