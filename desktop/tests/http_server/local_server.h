#pragma once
// A real HTTP server on 127.0.0.1 inside the test process: it answers
// scripted responses per path and records every request it receives.
// Include it through test_http_server.h.

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "scripted.h"

namespace peloryn::testing {

class LocalHttpServer {
 public:
  LocalHttpServer() {
    server_.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
      answer_request(request, response);
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    // The socket listens already; connections wait until the loop accepts.
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // A stop before the loop runs would be lost; the loop starts at once.
    while (!server_.is_running()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  ~LocalHttpServer() { stop(); }

  LocalHttpServer(const LocalHttpServer&) = delete;
  LocalHttpServer& operator=(const LocalHttpServer&) = delete;

  // Afterwards the port refuses connections (until something else binds it).
  void stop() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    server_.stop();
    if (thread_.joinable()) {
      thread_.join();
    }
  }

  // Ends the hold of every answer, now and later: a test that must see a
  // request still waiting holds it with a long delay and then releases it.
  void release_held() {
    {
      std::lock_guard lock(mutex_);
      released_ = true;
    }
    wake_.notify_all();
  }

  int port() const { return port_; }
  std::string base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }

  // Paths without a script are answered 404. A path may carry one query
  // parameter ("/api/times?month=2025-04"): its script answers the requests
  // with that value and goes before the path's own; a path's own script
  // replaces those of its parameters.
  void answer(const std::string& path, ScriptedResponse response) {
    std::lock_guard lock(mutex_);
    if (path.find('?') == std::string::npos) {
      const std::string with_query = path + "?";
      for (auto it = scripts_.lower_bound(with_query);
           it != scripts_.end() && it->first.starts_with(with_query);) {
        it = scripts_.erase(it);
      }
    }
    scripts_[path] = std::move(response);
  }

  std::vector<RecordedRequest> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  std::size_t request_count() const {
    std::lock_guard lock(mutex_);
    return requests_.size();
  }

 private:
  void answer_request(const httplib::Request& request, httplib::Response& response) {
    ScriptedResponse script{404, "not scripted", "text/plain", {}};
    {
      std::unique_lock lock(mutex_);
      const auto question = request.target.find('?');
      requests_.push_back({request.path,
                           question == std::string::npos ? "" : request.target.substr(question + 1),
                           {request.params.begin(), request.params.end()},
                           request.get_header_value("User-Agent")});
      if (const auto found = find_script(request); found != scripts_.end()) {
        script = found->second;
      }
      wake_.wait_for(lock, script.delay, [this] { return stopping_ || released_; });
    }
    response.status = script.status;
    if (script.endless_pause) {
      send_endlessly(response, script);
    } else {
      response.set_content(script.body, script.content_type.c_str());
    }
  }

  // The script of one of the request's parameters, else the path's.
  std::map<std::string, ScriptedResponse>::const_iterator find_script(
      const httplib::Request& request) const {
    for (const auto& [name, value] : request.params) {
      const auto found = scripts_.find(request.path + "?" + name + "=" + value);
      if (found != scripts_.end()) return found;
    }
    return scripts_.find(request.path);
  }

  void send_endlessly(httplib::Response& response, const ScriptedResponse& script) {
    response.set_chunked_content_provider(
        script.content_type, [this, body = script.body, pause = *script.endless_pause](
                                 std::size_t, httplib::DataSink& sink) {
          std::unique_lock lock(mutex_);
          if (wake_.wait_for(lock, pause, [this] { return stopping_; })) return false;
          lock.unlock();
          return sink.write(body.data(), body.size());
        });
  }

  httplib::Server server_;
  std::thread thread_;
  int port_ = -1;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  bool released_ = false;
  std::map<std::string, ScriptedResponse> scripts_;
  std::vector<RecordedRequest> requests_;
};

}  // namespace peloryn::testing
