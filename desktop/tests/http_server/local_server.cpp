#include "local_server.h"

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace peloryn::testing {

struct LocalHttpServer::Server {
  Server() {
    http.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
      answer_request(request, response);
    });
    // Port 0 is never kept: bind_to_any_port picks a free port on the loopback address, and
    // base_url builds on that port.
    port = http.bind_to_any_port("127.0.0.1");
    // The socket listens already; connections wait until the loop accepts.
    thread = std::thread([this] { http.listen_after_bind(); });
    // A stop before the loop runs would be lost; the loop starts at once.
    while (!http.is_running()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  // The flag is set under the lock before notify_all, so a handler that is about to wait still
  // sees it. Held answers then finish at once, and only after that is the loop stopped and the
  // thread joined.
  void stop() {
    {
      std::lock_guard lock(mutex);
      stopping = true;
    }
    wake.notify_all();
    http.stop();
    if (thread.joinable()) {
      thread.join();
    }
  }

  void release_held() {
    {
      std::lock_guard lock(mutex);
      released = true;
    }
    wake.notify_all();
  }

  void answer(const std::string& path, ScriptedResponse response) {
    std::lock_guard lock(mutex);
    // Because the map is sorted, lower_bound("/api/times?") lands on the first parameter script of
    // that path, and the loop erases while the prefix matches. answer("/api/times") after
    // answer("/api/times?month=2025-04") therefore drops the latter.
    if (path.find('?') == std::string::npos) {
      const std::string with_query = path + "?";
      for (auto it = scripts.lower_bound(with_query);
           it != scripts.end() && it->first.starts_with(with_query);) {
        it = scripts.erase(it);
      }
    }
    scripts[path] = std::move(response);
  }

  void answer_request(const httplib::Request& request, httplib::Response& response) {
    // This default answers paths that have no script, which gives "HTTP 404 Not Found" to clients.
    ScriptedResponse script{404, "not scripted", "text/plain", {}};
    {
      std::unique_lock lock(mutex);
      const auto question = request.target.find('?');
      // raw_query is the target's text after '?', kept undecoded. params holds the decoded values.
      requests.push_back({request.path,
                          question == std::string::npos ? "" : request.target.substr(question + 1),
                          {request.params.begin(), request.params.end()},
                          request.get_header_value("User-Agent")});
      if (const auto found = find_script(request); found != scripts.end()) {
        script = found->second;
      }
      // A zero delay returns at once. released is never reset, so after release_held no later
      // answer is held. The script is a copy, so the response is built outside the lock.
      wake.wait_for(lock, script.delay, [this] { return stopping || released; });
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
    // The request's parameters are tried in their map order and the first scripted one wins. Only
    // after them is the plain path tried.
    for (const auto& [name, value] : request.params) {
      const auto found = scripts.find(request.path + "?" + name + "=" + value);
      if (found != scripts.end()) return found;
    }
    return scripts.find(request.path);
  }

  void send_endlessly(httplib::Response& response, const ScriptedResponse& script) {
    response.set_chunked_content_provider(
        script.content_type, [this, body = script.body, pause = *script.endless_pause](
                                 std::size_t, httplib::DataSink& sink) {
          std::unique_lock lock(mutex);
          // Only stopping ends the stream (returning false). release_held does not. Each chunk is
          // written outside the lock so other handlers are not blocked.
          if (wake.wait_for(lock, pause, [this] { return stopping; })) return false;
          lock.unlock();
          return sink.write(body.data(), body.size());
        });
  }

  httplib::Server http;
  std::thread thread;
  int port = -1;
  mutable std::mutex mutex;
  std::condition_variable wake;
  bool stopping = false;
  bool released = false;
  std::map<std::string, ScriptedResponse> scripts;
  std::vector<RecordedRequest> requests;
};

LocalHttpServer::LocalHttpServer() : server_(std::make_unique<Server>()) {}

// stop runs here too, so the listen thread is joined before Server is destroyed.
LocalHttpServer::~LocalHttpServer() { stop(); }

void LocalHttpServer::stop() { server_->stop(); }

void LocalHttpServer::release_held() { server_->release_held(); }

int LocalHttpServer::port() const { return server_->port; }

std::string LocalHttpServer::base_url() const {
  return "http://127.0.0.1:" + std::to_string(server_->port);
}

void LocalHttpServer::answer(const std::string& path, ScriptedResponse response) {
  server_->answer(path, std::move(response));
}

// The log is returned by copy under the lock because handler threads may append to it meanwhile.
std::vector<RecordedRequest> LocalHttpServer::requests() const {
  std::lock_guard lock(server_->mutex);
  return server_->requests;
}

std::size_t LocalHttpServer::request_count() const {
  std::lock_guard lock(server_->mutex);
  return server_->requests.size();
}

}  // namespace peloryn::testing
