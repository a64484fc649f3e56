/*
 * Answers web view requests for the custom scheme out of the embedded asset table. Registration
 * renders the release policy once into a heap object that WebKit hands back to serve on later
 * requests; serve turns the URL into a table key, looks up the bytes and passes them, or a 404
 * body, to finish. Both outcomes go through finish, so the error reply carries the same policy
 * header as a file.
 */
#include "shell/app_scheme.h"

#include <libsoup/soup.h>

#include <string>

#include "shell/asset_table.h"

namespace {

struct SchemeData {
  std::string policy;
};

// Borrows body: the stream takes its own reference, so the caller still drops the one it holds.
void finish(WebKitURISchemeRequest* request, const SchemeData& data, GBytes* body, guint status,
            const char* reason, const char* content_type) {
  GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(body)));
  webkit_uri_scheme_response_set_status(response, status, reason);
  webkit_uri_scheme_response_set_content_type(response, content_type);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Security-Policy", data.policy.c_str());
  soup_message_headers_append(headers, "Cache-Control", "no-cache");
  // No "X-Content-Type-Options: nosniff": WebKitGTK 2.50 then refuses every
  // classic (non-module) script served by a custom scheme.
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

void serve(WebKitURISchemeRequest* request, gpointer user_data) {
  const auto& data = *static_cast<const SchemeData*>(user_data);
  const std::string uri = webkit_uri_scheme_request_get_uri(request);
  const char* path = webkit_uri_scheme_request_get_path(request);
  std::string key = path && *path ? path : "/";
  if (key == "/") key = "/index.html";

  std::optional<ByteBuffer> file;
  if (is_url_in_origin(uri, kAppOrigin)) file = find_asset(key);
  if (!file) {
    static constexpr char kNotFound[] = "Not Found";
    GBytes* body = g_bytes_new_static(kNotFound, sizeof kNotFound - 1);
    finish(request, data, body, 404, "Not Found", "text/plain");
    g_bytes_unref(body);
    return;
  }
  const std::string content_type(asset_content_type(key));
  // The buffer moves to the heap because WebKit may read the stream after serve has returned; the
  // free function deletes it with the last reference to body.
  auto* owned = new ByteBuffer(std::move(*file));
  GBytes* body = g_bytes_new_with_free_func(owned->data(), owned->size(),
                                            [](gpointer buffer) { delete static_cast<ByteBuffer*>(buffer); }, owned);
  finish(request, data, body, 200, "OK", content_type.c_str());
  g_bytes_unref(body);
}

}  // namespace

void register_app_scheme(WebKitWebContext* web_context, const AppContext& context) {
  auto* data = new SchemeData{content_security_policy(context.release_policy)};
  webkit_web_context_register_uri_scheme(web_context, kAppScheme, serve, data,
                                         [](gpointer d) { delete static_cast<SchemeData*>(d); });
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kAppScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kAppScheme);
}
