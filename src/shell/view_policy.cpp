/*
 * Connects handlers to the signals of a window's web view and decides there what the page's
 * requests lead to. Navigation requests are either loaded in the view or ignored, and some ignored
 * ones are first passed to the system's opener. Script dialogs become message boxes whose answer
 * arrives later through a callback. Most handlers get the MainWindow back from the user-data
 * pointer, which holds no reference, so the window has to outlive the view's signals.
 */
#include "shell/view_policy.h"

#include "shell/dialogs.h"
#include "shell/main_window.h"
#include "shell/shell_app.h"

namespace {

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer self) {
  auto& window = *static_cast<MainWindow*>(self);
  // Must come before the cast below, since a response decision is not a navigation decision. FALSE
  // leaves it to WebKit's default handling.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;

  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // Building a std::string from a null pointer is undefined, so a missing address becomes an empty
  // one.
  const std::string target = uri ? uri : "";

  // A request for a new window never takes this branch, even for an address within the origin; it
  // goes on to the opener checks.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      is_url_in_origin(target, window.app().page_origin())) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  // A link clicked by the user that wants a new window, or clicked with Ctrl
  // or Shift: the system opens it when the opener accepts its address.
  if (webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED &&
      webkit_navigation_action_is_user_gesture(action) &&
      link_goes_to_opener(type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION,
                          webkit_navigation_action_get_mouse_button(action),
                          webkit_navigation_action_get_modifiers(action)) &&
      is_openable_url(target)) {
    (void)open_url_with_system(window.window(), target);
  }
  // Reached whether or not the opener was called, so the view stays on its current page either
  // way.
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// Returning null tells WebKit that no new view is made.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer self) {
  auto& window = *static_cast<MainWindow*>(self);
  const std::string text = webkit_script_dialog_get_message(dialog);
  switch (webkit_script_dialog_get_dialog_type(dialog)) {
    case WEBKIT_SCRIPT_DIALOG_ALERT:
      // alert() returns at once; the box stays until the user closes it.
      show_message_box(window.window(), {.message = text}, [](bool) {});
      return TRUE;
    case WEBKIT_SCRIPT_DIALOG_CONFIRM: {
      // The reference keeps the dialog alive after this handler returns, and WebKit holds the
      // page's script until the dialog is closed. The callback therefore has to set the answer,
      // close and unref, in that order.
      webkit_script_dialog_ref(dialog);
      show_message_box(window.window(), {.message = text, .ok_label = "Ok", .cancel_label = "Cancel"},
                       [dialog](bool ok) {
                         webkit_script_dialog_confirm_set_confirmed(dialog, ok);
                         webkit_script_dialog_close(dialog);
                         webkit_script_dialog_unref(dialog);
                       });
      return TRUE;
    }
    // Other kinds, such as prompt, are left to WebKit's own dialogs.
    default:
      return FALSE;
  }
}

void on_close(WebKitWebView*, gpointer self) { static_cast<MainWindow*>(self)->destroy(); }

// Other reasons for the end of the process, such as exceeding the memory limit, do not trigger a
// reload.
gboolean on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer) {
  // A crashed page is loaded again rather than left blank.
  if (reason == WEBKIT_WEB_PROCESS_CRASHED) webkit_web_view_reload(view);
  return FALSE;
}

}  // namespace

bool link_goes_to_opener(bool new_window, unsigned button, unsigned modifiers) {
  if (button != 1) return false;
  // Tested before Ctrl and Shift, so Ctrl+Alt with button 1 gives false, while Ctrl alone gives
  // true.
  if (modifiers & (GDK_MOD1_MASK | GDK_META_MASK | GDK_SUPER_MASK)) return false;
  return new_window || (modifiers & (GDK_CONTROL_MASK | GDK_SHIFT_MASK)) != 0;
}

void install_view_policy(MainWindow& window) {
  WebKitWebView* view = window.view();
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), &window);
  g_signal_connect(view, "create", G_CALLBACK(on_create), &window);
  g_signal_connect(view, "script-dialog", G_CALLBACK(on_script_dialog), &window);
  g_signal_connect(view, "close", G_CALLBACK(on_close), &window);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), &window);
}
