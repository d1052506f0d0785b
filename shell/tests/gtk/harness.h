#pragma once
// The test program's harness: one application built through the desktop
// backend for the whole run, a main loop spun until a condition holds, and
// pages and X properties read back.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "gtk_app.h"
#include "peloryn/shell/app.h"

namespace peloryn::shell::gtk::test {

inline constexpr const char* IDENTIFIER = "com.peloryn.desktop";
inline constexpr const char* BASE_URL = "http://127.0.0.1:47113";

// What the program's side of the test saw.
struct Observed {
  bool setup_ran = false;
  bool setup_saw_widget = false;
  bool setup_on_main_thread = false;
  std::vector<CommandCall> calls;          // the calls the handler took
  std::vector<bool> calls_on_main_thread;  // one per call
  std::vector<std::vector<std::string>> handover_args;
  std::vector<std::string> handover_cwds;
  bool handover_on_main_thread = false;
};

Observed& observed();
GtkApp& app();
// Builds an application from the test context through the Builder and the
// default backend, as the program does.
std::unique_ptr<App> build_app();

// The test context: the widget window and the policy of the configuration,
// the test pages before the front end's files, a capability for "widget"
// and "setup".
AppContext test_context();
std::string test_policy();

// Spins the default main context until `done` holds; false on timeout. The
// deadline is generous: web processes start slowly on a loaded machine.
bool spin_until(const std::function<bool()>& done,
                std::chrono::milliseconds timeout = std::chrono::seconds(60));
void spin_for(std::chrono::milliseconds time);

// Runs an async function body in the window's page and answers its value as
// JSON, or the exception's text.
Result<nlohmann::json> page_eval(WebWindow& window, const std::string& body);
// Waits until the test page's script has run and its listener is in place.
bool wait_for_test_page(WebWindow& window);

// A command's standard output; empty when it could not run.
std::string run_command(const std::string& command_line, int* status = nullptr);
unsigned long x_window_id(WebWindow& window);

}  // namespace peloryn::shell::gtk::test
