/*
 * Serves the app's bundled assets to WebKit through a custom URI scheme. register_asset_scheme
 * stores the app context and the adjusted security policy in a SchemeData that lives as long as
 * the registration. serve looks up each requested path through the context's assets function. It
 * answers a 404 with an empty body, or a 200 with the asset's bytes and content type, and every
 * response carries the same Content-Security-Policy. page_url turns a page path into a URL on that
 * origin.
 */
#include "asset_scheme.h"

#include <memory>
#include <optional>

#include <libsoup/soup.h>

namespace peloryn::shell::gtk {

namespace {

struct SchemeData {
  // The context is borrowed, not owned, so it must outlive the web context.
  const AppContext* context;
  std::string policy;
};

void finish(WebKitURISchemeRequest* request, GBytes* body, guint status, const char* reason,
            const std::string& content_type, const std::string& policy) {
  // The stream takes its own reference to body, which lets callers drop theirs right after finish.
  GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(body)));
  webkit_uri_scheme_response_set_status(response, status, reason);
  webkit_uri_scheme_response_set_content_type(response, content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // The type goes into the headers too: once headers are set, the page
  // sees only those.
  soup_message_headers_append(headers, "Content-Type", content_type.c_str());
  soup_message_headers_append(headers, "Content-Security-Policy", policy.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  // The response and the stream hold their own references by now, so these unrefs do not end the
  // request early.
  g_object_unref(response);
  g_object_unref(stream);
}

void serve(WebKitURISchemeRequest* request, gpointer user_data) {
  const auto& data = *static_cast<const SchemeData*>(user_data);
  const char* raw_path = webkit_uri_scheme_request_get_path(request);
  // A missing or empty path is treated as "/".
  std::string path = raw_path != nullptr && *raw_path != '\0' ? raw_path : "/";
  std::optional<Asset> asset =
      data.context->assets ? data.context->assets(path) : std::optional<Asset>{};
  if (!asset) {
    GBytes* empty = g_bytes_new(nullptr, 0);
    finish(request, empty, 404, "Not Found", "text/plain", data.policy);
    g_bytes_unref(empty);
    return;
  }
  // The vector is moved to the heap so that GBytes can point into it without copying. The free
  // function deletes it when the last reference to the bytes goes away.
  auto owned = std::make_unique<std::vector<std::uint8_t>>(std::move(asset->bytes));
  const std::vector<std::uint8_t>& bytes = *owned;
  GBytes* body = g_bytes_new_with_free_func(
      bytes.data(), bytes.size(),
      [](gpointer held) {
        std::unique_ptr<std::vector<std::uint8_t>>(static_cast<std::vector<std::uint8_t>*>(held));
      },
      owned.release());
  const std::string type =
      asset->content_type.empty() ? "application/octet-stream" : asset->content_type;
  finish(request, body, 200, "OK", type, data.policy);
  g_bytes_unref(body);
}

}  // namespace

std::string page_url(std::string_view page) {
  while (!page.empty() && page.front() == '/') page.remove_prefix(1);
  return std::string(ASSET_ORIGIN) + "/" + std::string(page);
}

// WebKit's media player can't read the custom scheme, so the backend's
// document-start script hands same-origin sounds to media elements as blob:
// URLs fetched from the scheme; the policy must admit those blob: sources.
std::string policy_with_blob_media(std::string_view policy) {
  std::string text(policy);
  const std::string directive = "media-src";
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(';', start);
    if (end == std::string::npos) end = text.size();
    const std::size_t first = text.find_first_not_of(' ', start);
    // The directive name must be followed by a space or the end of its part. A longer name that
    // only starts with media-src is therefore not taken for it.
    if (first < end && text.compare(first, directive.size(), directive) == 0 &&
        (first + directive.size() == end || text[first + directive.size()] == ' ')) {
      const std::string sources = text.substr(first, end - first);
      // Padding with spaces makes " blob: " match only a whole source token, so the text is not
      // changed twice.
      if ((" " + sources + " ").find(" blob: ") != std::string::npos) return text;
      std::size_t last = end;
      while (last > first && text[last - 1] == ' ') --last;
      // Example: "default-src 'self'; media-src 'self'" becomes "default-src 'self'; media-src
      // 'self' blob:".
      text.insert(last, " blob:");
      return text;
    }
    start = end + 1;
  }
  if (text.empty()) return "media-src 'self' blob:";
  std::size_t last = text.size();
  while (last > 0 && (text[last - 1] == ' ' || text[last - 1] == ';')) --last;
  text.erase(last);
  return text + "; media-src 'self' blob:";
}

void register_asset_scheme(WebKitWebContext* web_context, const AppContext& context) {
  // The policy is adjusted once at registration, so all responses share the same text.
  auto data = std::make_unique<SchemeData>(
      SchemeData{&context, policy_with_blob_media(context.content_security_policy)});
  // WebKit calls the destroy callback when the scheme is dropped, which is what frees the released
  // SchemeData.
  webkit_web_context_register_uri_scheme(
      web_context, ASSET_SCHEME, serve, data.release(),
      [](gpointer held) { std::unique_ptr<SchemeData>(static_cast<SchemeData*>(held)); });
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
  // Registering the scheme as secure and CORS-enabled lets its pages use features and fetches that
  // require a secure origin. The blob-media script relies on fetches from the scheme.
  webkit_security_manager_register_uri_scheme_as_secure(security, ASSET_SCHEME);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, ASSET_SCHEME);
}

}  // namespace peloryn::shell::gtk
