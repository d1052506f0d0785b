#include <curl/curl.h>

#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "service_client/service_client.h"

namespace peloryn {

namespace {

constexpr const char* USER_AGENT = "PelorynDesktop/0.1.7";

// curl_global_init is not safe to race on every build of libcurl, so the
// first client of the process makes the call once.
void initialise_curl_once() {
  static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
  (void)initialised;
}

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlDeleter>;

// curl's parser percent-encodes control and non-ASCII bytes but keeps these
// printable characters, and writes a space in the query as "+"; a URL
// parser encodes each of them, a space as %20 everywhere.
bool needs_ascii_escape(char c) {
  switch (c) {
    case ' ':
    case '"':
    case '<':
    case '>':
    case '`':
    case '{':
    case '}':
      return true;
    default:
      return false;
  }
}

std::string escape_printable_ascii(std::string_view address) {
  std::string out;
  out.reserve(address.size());
  for (const char c : address) {
    if (needs_ascii_escape(c)) {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
      out += escaped;
    } else {
      out += c;
    }
  }
  return out;
}

Result<UrlHandle> parse_address(std::string_view address) {
  UrlHandle url(curl_url());
  if (!url) {
    return Error{curl_url_strerror(CURLUE_OUT_OF_MEMORY)};
  }
  const std::string text = escape_printable_ascii(address);
  const CURLUcode parsed = curl_url_set(url.get(), CURLUPART_URL, text.c_str(), CURLU_URLENCODE);
  if (parsed != CURLUE_OK) {
    return Error{curl_url_strerror(parsed)};
  }
  return url;
}

struct BodySink {
  std::string body;
  std::size_t max_bytes = 0;
  bool too_large = false;
};

// A short count makes curl stop the transfer with its write error.
std::size_t append_body(char* data, std::size_t size, std::size_t count, void* target) {
  auto& sink = *static_cast<BodySink*>(target);
  const std::size_t bytes = size * count;
  if (bytes > sink.max_bytes - sink.body.size()) {
    sink.too_large = true;
    return 0;
  }
  try {
    sink.body.append(data, bytes);
    return bytes;
  } catch (const std::bad_alloc&) {
    return 0;  // curl reports the short write as its own error
  }
}

std::string too_large_error(std::size_t max_bytes) {
  return "answer larger than " + std::to_string(max_bytes) + " bytes";
}

}  // namespace

void HttpClient::EasyHandleDeleter::operator()(void* handle) const { curl_easy_cleanup(handle); }

Result<HttpClient> http_client(std::chrono::milliseconds timeout) {
  initialise_curl_once();
  CURL* const handle = curl_easy_init();
  if (!handle) {
    return Error{curl_easy_strerror(CURLE_FAILED_INIT)};
  }
  HttpClient client(handle);
  CURLcode set = curl_easy_setopt(handle, CURLOPT_USERAGENT, USER_AGENT);
  if (set == CURLE_OK) {
    set = curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
  }
  if (set != CURLE_OK) {
    return Error{curl_easy_strerror(set)};
  }
  return client;
}

Result<HttpResponse> HttpClient::get(std::string_view address, std::size_t max_bytes) {
  auto url = parse_address(address);
  if (!url) {
    return Error{url.error()};
  }
  CURL* const handle = handle_.get();
  BodySink sink{{}, max_bytes, false};
  char error_text[CURL_ERROR_SIZE] = "";
  curl_easy_setopt(handle, CURLOPT_CURLU, url.value().get());
  curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
  // An announced length beyond the bound is refused before the body comes.
  curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(max_bytes));
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, append_body);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error_text);
  const CURLcode performed = curl_easy_perform(handle);
  // The handle must not keep pointers into this frame.
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, nullptr);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, nullptr);
  curl_easy_setopt(handle, CURLOPT_CURLU, nullptr);
  if (sink.too_large || performed == CURLE_FILESIZE_EXCEEDED) {
    return Error{too_large_error(max_bytes)};
  }
  if (performed != CURLE_OK) {
    return Error{error_text[0] != '\0' ? error_text : curl_easy_strerror(performed)};
  }
  long status = 0;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
  return HttpResponse{status, std::move(sink.body)};
}

}  // namespace peloryn
