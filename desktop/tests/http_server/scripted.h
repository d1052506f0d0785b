#pragma once
// What a test HTTP server is told to answer and what it records, the same
// for the server in the test process and the one a relay runs.

#include <chrono>
#include <map>
#include <optional>
#include <string>

namespace peloryn::testing {

struct ScriptedResponse {
  int status = 200;
  std::string body;
  std::string content_type = "application/json";
  // Held before the answer; cut short when the server stops or the test
  // releases held answers.
  std::chrono::milliseconds delay{0};
  // When set, the answer never ends: the body is sent again and again as
  // chunks without a length, with this pause before each, until the client
  // leaves or the server stops (a trickling or endless answer).
  std::optional<std::chrono::milliseconds> endless_pause{};
};

struct RecordedRequest {
  std::string path;                                // decoded
  std::string raw_query;                           // after "?", exactly as sent
  std::multimap<std::string, std::string> params;  // decoded query values
  std::string user_agent;
};

}  // namespace peloryn::testing
