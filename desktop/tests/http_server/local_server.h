#pragma once
// A real HTTP server on 127.0.0.1 inside the test process: it answers
// scripted responses per path and records every request it receives.
// Include it through test_http_server.h. The HTTP library is compiled once,
// in local_server.cpp, instead of in every test that starts a server.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "scripted.h"

namespace peloryn::testing {

class LocalHttpServer {
 public:
  LocalHttpServer();
  ~LocalHttpServer();

  LocalHttpServer(const LocalHttpServer&) = delete;
  LocalHttpServer& operator=(const LocalHttpServer&) = delete;

  // Afterwards the port refuses connections (until something else binds it).
  void stop();

  // Ends the hold of every answer, now and later: a test that must see a
  // request still waiting holds it with a long delay and then releases it.
  void release_held();

  int port() const;
  std::string base_url() const;

  // Paths without a script are answered 404. A path may carry one query
  // parameter ("/api/times?month=2025-04"): its script answers the requests
  // with that value and goes before the path's own; a path's own script
  // replaces those of its parameters.
  void answer(const std::string& path, ScriptedResponse response);

  std::vector<RecordedRequest> requests() const;
  std::size_t request_count() const;

 private:
  struct Server;
  std::unique_ptr<Server> server_;
};

}  // namespace peloryn::testing
