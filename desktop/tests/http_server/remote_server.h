/*
 * Each method sends one HTTP request to the relay through libcurl, and every per-server route sits
 * under /servers/<id>. The constructor must succeed before anything else: it asks the relay for a
 * new server and reads back the id and port that later calls use to build their paths. Scripted
 * answers travel as hex-encoded query fields, with the body sent as raw bytes. Recorded requests
 * come back as text lines, which are split and hex-decoded here. The destructor deletes the
 * relay's server and swallows any std::exception, so a test that ends while the relay is down does
 * not throw from a destructor.
 */
#pragma once
// A test HTTP server that a native relay runs (http_server/relay_main.cpp),
// reached at the address in PELORYN_TEST_SERVER_RELAY. Each call is one
// request to the relay; a relay that can't be reached fails the test with
// an exception. Include it through test_http_server.h.

#include <curl/curl.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "hex.h"
#include "scripted.h"

namespace peloryn::testing {

class RemoteHttpServer {
 public:
  RemoteHttpServer() {
    // The relay answers "<id> <port>". If either number is missing or not numeric, the stream
    // fails and construction throws, so no object ever keeps id_ at -1.
    std::istringstream created(call("POST", "/servers", ""));
    created >> id_ >> port_;
    if (!created) throw std::runtime_error("test server relay: no server made");
  }
  ~RemoteHttpServer() {
    try {
      // server_path("") gives "/servers/<id>", the DELETE route; the relay answers 200 even for an
      // id it no longer knows.
      call("DELETE", server_path(""), "");
    } catch (const std::exception&) {
      // the relay's end is the stage's to report
    }
  }

  RemoteHttpServer(const RemoteHttpServer&) = delete;
  RemoteHttpServer& operator=(const RemoteHttpServer&) = delete;

  void stop() { call("POST", server_path("/stop"), ""); }
  void release_held() { call("POST", server_path("/release"), ""); }

  int port() const { return port_; }
  std::string base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }

  // Text fields are hex-encoded so any bytes survive the query string, and an unset endless pause
  // is sent as -1, which the relay turns back into nullopt; a 250 ms delay with no endless pause
  // sends delay=250&endless=-1.
  void answer(const std::string& path, ScriptedResponse response) {
    call("PUT",
         server_path("/answer?path=" + to_hex(path) + "&status=" + std::to_string(response.status) +
                     "&type=" + to_hex(response.content_type) +
                     "&delay=" + std::to_string(response.delay.count()) + "&endless=" +
                     std::to_string(response.endless_pause ? response.endless_pause->count() : -1)),
         response.body);
  }

  std::vector<RecordedRequest> requests() const {
    std::vector<RecordedRequest> requests;
    std::istringstream lines(call("GET", server_path("/requests"), ""));
    std::string line;
    while (std::getline(lines, line)) requests.push_back(parse_request(line));
    return requests;
  }
  std::size_t request_count() const {
    // std::stoul throws on an answer that is not a number.
    return static_cast<std::size_t>(std::stoul(call("GET", server_path("/count"), "")));
  }

 private:
  // One line: path, raw query, user agent, then the parameters' names and
  // values, each in hex and followed by a space.
  static RecordedRequest parse_request(const std::string& line) {
    // Every field starts with a marker character that substr(1) drops, so an empty value is still
    // a token: an empty path arrives as "x ", and the token "x" becomes the empty string.
    std::istringstream fields(line);
    std::string path, query, agent, name, value;
    fields >> path >> query >> agent;
    RecordedRequest request{
        from_hex(path.substr(1)), from_hex(query.substr(1)), {}, from_hex(agent.substr(1))};
    // Name and value pairs are read until the stream runs out; the multimap keeps repeated names.
    while (fields >> name >> value) {
      request.params.emplace(from_hex(name.substr(1)), from_hex(value.substr(1)));
    }
    return request;
  }

  std::string server_path(const std::string& rest) const {
    return "/servers/" + std::to_string(id_) + rest;
  }

  static std::string relay_address() {
    const char* relay = std::getenv("PELORYN_TEST_SERVER_RELAY");
    // An empty variable counts as unset, so every call throws instead of requesting a bare path.
    if (relay == nullptr || *relay == '\0') {
      throw std::runtime_error("PELORYN_TEST_SERVER_RELAY names no test server relay");
    }
    return relay;
  }

  // This is libcurl's write callback; returning size * count tells curl that every byte was taken,
  // and any other count aborts the transfer.
  static std::size_t append(char* data, std::size_t size, std::size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
  }

  static std::string call(const std::string& method, const std::string& path,
                          const std::string& body) {
    // The unique_ptr frees the handle on every exit, including the throws below.
    const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> handle(curl_easy_init(),
                                                                     curl_easy_cleanup);
    if (!handle) throw std::runtime_error("test server relay: no curl handle");
    const std::string address = relay_address() + path;
    std::string answer;
    CURL* const curl = handle.get();
    curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    // Raw bytes, not a form: the relay's server caps forms at a few KiB.
    const std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(
        curl_slist_append(nullptr, "Content-Type: application/octet-stream"), curl_slist_free_all);
    // Only PUT and POST carry a body and the octet-stream header; the header list stays alive
    // until after curl_easy_perform because it is held until the function returns.
    if (method == "PUT" || method == "POST") {
      curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
      curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
      curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    }
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, append);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
    const CURLcode performed = curl_easy_perform(curl);
    long status = 0;
    // status stays 0 when no response arrived. Any status other than 200, including the relay's
    // 404 for an unknown id, throws.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (performed != CURLE_OK || status != 200) {
      throw std::runtime_error("test server relay: " + method + " " + path + ": " +
                               (performed != CURLE_OK ? curl_easy_strerror(performed)
                                                      : "status " + std::to_string(status)));
    }
    return answer;
  }

  // These hold -1 only until the constructor reads them.
  int id_ = -1;
  int port_ = -1;
};

}  // namespace peloryn::testing
