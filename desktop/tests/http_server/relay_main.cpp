// test_http_relay: runs test HTTP servers on 127.0.0.1 for tests that can't
// run one themselves (the Windows tests under wine). It listens on a free
// port of 127.0.0.1, writes the port to the file given as its argument,
// and serves until it is ended:
//   POST   /servers                 a new server; answers "<id> <port>"
//   PUT    /servers/<id>/answer     ?path=&status=&type=&delay=&endless=
//                                   (hex or numbers; endless -1 for none),
//                                   the body is the answer's body
//   POST   /servers/<id>/release    held answers go out
//   GET    /servers/<id>/requests   one line per recorded request
//   GET    /servers/<id>/count      the number of recorded requests
//   POST   /servers/<id>/stop       the server stops listening
//   DELETE /servers/<id>            the server is gone

#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "http_server/hex.h"
#include "http_server/local_server.h"

namespace {

using peloryn::testing::from_hex;
using peloryn::testing::LocalHttpServer;
using peloryn::testing::to_hex;

class Relay {
 public:
  std::shared_ptr<LocalHttpServer> find(const std::string& id) {
    std::lock_guard lock(mutex_);
    const auto found = servers_.find(std::stoi(id));
    return found == servers_.end() ? nullptr : found->second;
  }

  std::string create() {
    auto server = std::make_shared<LocalHttpServer>();
    std::lock_guard lock(mutex_);
    const int id = next_id_++;
    servers_.emplace(id, server);
    return std::to_string(id) + " " + std::to_string(server->port());
  }

  void remove(const std::string& id) {
    std::shared_ptr<LocalHttpServer> server;
    {
      std::lock_guard lock(mutex_);
      const auto found = servers_.find(std::stoi(id));
      if (found == servers_.end()) return;
      server = std::move(found->second);
      servers_.erase(found);
    }
    server->stop();
  }

 private:
  std::mutex mutex_;
  int next_id_ = 1;
  std::map<int, std::shared_ptr<LocalHttpServer>> servers_;
};

// Each field is marked, so that an empty one still counts.
std::string field(const std::string& text) {
  std::string out(1, 'x');
  out += to_hex(text);
  out += ' ';
  return out;
}

std::string request_lines(const LocalHttpServer& server) {
  std::string lines;
  for (const auto& request : server.requests()) {
    lines += field(request.path) + field(request.raw_query) + field(request.user_agent);
    for (const auto& [name, value] : request.params) lines += field(name) + field(value);
    lines += "\n";
  }
  return lines;
}

void answer_text(httplib::Response& response, const std::string& text) {
  response.set_content(text, "text/plain");
}

// The handlers of one server, after its id in the path.
void route_server_calls(httplib::Server& control, Relay& relay) {
  const auto with_server = [&relay](auto handler) {
    return [&relay, handler](const httplib::Request& request, httplib::Response& response) {
      const auto server = relay.find(request.matches[1]);
      if (!server) {
        response.status = 404;
        return;
      }
      handler(*server, request, response);
    };
  };
  control.Put(
      R"(/servers/(\d+)/answer)",
      with_server([](LocalHttpServer& server, const httplib::Request& request,
                     httplib::Response& response) {
        const long endless = std::stol(request.get_param_value("endless"));
        server.answer(
            from_hex(request.get_param_value("path")),
            {std::stoi(request.get_param_value("status")), request.body,
             from_hex(request.get_param_value("type")),
             std::chrono::milliseconds(std::stol(request.get_param_value("delay"))),
             endless < 0 ? std::nullopt : std::optional(std::chrono::milliseconds(endless))});
        answer_text(response, "");
      }));
  control.Get(R"(/servers/(\d+)/requests)",
              with_server([](LocalHttpServer& server, const httplib::Request&,
                             httplib::Response& response) {
                answer_text(response, request_lines(server));
              }));
  control.Get(R"(/servers/(\d+)/count)",
              with_server([](LocalHttpServer& server, const httplib::Request&,
                             httplib::Response& response) {
                answer_text(response, std::to_string(server.request_count()));
              }));
  control.Post(R"(/servers/(\d+)/release)",
               with_server([](LocalHttpServer& server, const httplib::Request&,
                              httplib::Response& response) {
                 server.release_held();
                 answer_text(response, "");
               }));
  control.Post(R"(/servers/(\d+)/stop)",
               with_server([](LocalHttpServer& server, const httplib::Request&,
                              httplib::Response& response) {
                 server.stop();
                 answer_text(response, "");
               }));
  control.Delete(R"(/servers/(\d+))",
                 [&relay](const httplib::Request& request, httplib::Response& response) {
                   relay.remove(request.matches[1]);
                   answer_text(response, "");
                 });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: test_http_relay PORT_FILE\n";
    return 2;
  }
  Relay relay;
  httplib::Server control;
  control.Post("/servers", [&relay](const httplib::Request&, httplib::Response& response) {
    answer_text(response, relay.create());
  });
  route_server_calls(control, relay);
  const int port = control.bind_to_any_port("127.0.0.1");
  if (port < 0) return 1;
  {
    std::ofstream file(std::string(argv[1]) + ".tmp");
    file << port << "\n";
  }
  std::rename((std::string(argv[1]) + ".tmp").c_str(), argv[1]);
  return control.listen_after_bind() ? 0 : 1;
}
