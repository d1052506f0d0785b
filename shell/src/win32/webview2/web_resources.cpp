/*
 * Serves the program's pages to a web view from the app's assets instead of the network.
 * serve_assets registers a resource-request handler and a filter for the page origin. Each request
 * then passes through answer_request, which leaves URIs outside the origin alone, asks
 * answer_resource for a status, headers and body, and builds the engine's response from them.
 * Responses from answer_resource, including 404s, carry the app's content security policy.
 */
#include "web_resources.h"

#include <shlwapi.h>

#include "com_object.h"
#include "page_origin.h"
#include "text.h"

namespace peloryn::shell::win32::wv2 {

namespace {

std::string headers_of(std::string_view content_type, std::string_view policy) {
  // Two header lines, one after the other, separated by a newline.
  return "Content-Type: " + std::string(content_type) +
         "\nContent-Security-Policy: " + std::string(policy);
}

HRESULT answer_request(ICoreWebView2Environment* environment,
                       ICoreWebView2WebResourceRequestedEventArgs* args,
                       const AppContext& context) {
  ComPtr<ICoreWebView2WebResourceRequest> request;
  // A request or URI that cannot be read gives E_INVALIDARG back to the engine.
  if (FAILED(args->get_Request(&request)) || !request) return E_INVALIDARG;
  LPWSTR raw_uri = nullptr;
  if (FAILED(request->get_Uri(&raw_uri))) return E_INVALIDARG;
  const std::string uri = utf8(take_co_task_string(raw_uri));
  if (!is_page_origin(uri)) return S_OK;  // not ours: the engine goes on as usual

  const ResourceAnswer answer = answer_resource(uri, context);
  ComPtr<IStream> content;
  // An empty body, such as the 404's, is sent with no stream at all.
  if (!answer.body.empty()) {
    // The stream holds its own copy; the engine reads it later.
    IStream* stream = SHCreateMemStream(answer.body.data(), static_cast<UINT>(answer.body.size()));
    if (stream == nullptr) return E_OUTOFMEMORY;
    content = stream;
    stream->Release();
  }
  ComPtr<ICoreWebView2WebResourceResponse> response;
  // The wide reason and header strings are temporaries that live until this call returns.
  const HRESULT made = environment->CreateWebResourceResponse(
      content.Get(), answer.status, wide(answer.reason).c_str(), wide(answer.headers).c_str(),
      &response);
  if (FAILED(made)) return made;
  return args->put_Response(response.Get());
}

}  // namespace

ResourceAnswer answer_resource(std::string_view uri, const AppContext& context) {
  const auto path = page_path(uri);
  // No page path, no asset callback or no matching asset all end in the 404.
  std::optional<Asset> asset = path && context.assets ? context.assets(*path) : std::nullopt;
  if (!asset)
    return {404, "Not Found", headers_of("text/plain", context.content_security_policy), {}};
  // An asset without a content type is sent as generic binary.
  const std::string type =
      asset->content_type.empty() ? "application/octet-stream" : asset->content_type;
  return {200, "OK", headers_of(type, context.content_security_policy), std::move(asset->bytes)};
}

Status serve_assets(ICoreWebView2* view, ICoreWebView2Environment* environment,
                    const AppContext& context) {
  if (view == nullptr || environment == nullptr) return Error{"no web view to serve the pages to"};
  // The handler holds the environment, so it stays alive for as long as requests can arrive;
  // context is captured by reference and must outlive the registration.
  ComPtr<ICoreWebView2Environment> held(environment);
  auto handler = make_handler<ICoreWebView2WebResourceRequestedEventHandler>(
      [held, &context](ICoreWebView2*,
                       ICoreWebView2WebResourceRequestedEventArgs* args) -> HRESULT {
        return args == nullptr ? E_POINTER : answer_request(held.Get(), args, context);
      });
  EventRegistrationToken token{};
  if (FAILED(view->add_WebResourceRequested(handler.Get(), &token))) {
    return Error{"the web view refused the page server"};
  }
  // The older filter covers only the main frame and same-origin frames.
  ComPtr<ICoreWebView2_22> newer;
  const std::wstring filter(PAGE_ORIGIN_FILTER);
  // Where the newer interface is present, the filter covers every request source kind; otherwise
  // the older call is used.
  const HRESULT filtered =
      SUCCEEDED(query(view, newer))
          ? newer->AddWebResourceRequestedFilterWithRequestSourceKinds(
                filter.c_str(), WebResourceContext::all, RequestSourceKinds::all)
          : view->AddWebResourceRequestedFilter(filter.c_str(), WebResourceContext::all);
  if (FAILED(filtered)) return Error{"the web view refused the page server's filter"};
  return {};
}

}  // namespace peloryn::shell::win32::wv2
