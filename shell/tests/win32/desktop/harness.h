#pragma once
// The test program's harness: one application built through the Windows
// backend (windows without web content) for the whole run, the message loop
// pumped until a condition holds, the other processes of the tests, and the
// window definitions of the program.

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "desktop/win32_app.h"
#include "peloryn/shell/app.h"

namespace peloryn::shell::win32::test {

inline constexpr const char* IDENTIFIER = "com.peloryn.desktop";
inline constexpr const char* PRODUCT = "Peloryn";

// What the program's side of the test saw.
struct Observed {
  std::vector<std::vector<std::string>> handover_args;
  std::vector<std::string> handover_cwds;
  bool handover_on_main_thread = false;
};

Observed& observed();
Win32App& app();

// Pumps the message loop until `done` holds; false on timeout.
bool pump_until(const std::function<bool()>& done,
                std::chrono::milliseconds timeout = std::chrono::seconds(15));
// Pumps what is queued now.
void pump();

// The widget window and the settings window as the program defines them.
WindowDefinition widget_definition(std::string label = "widget");
WindowDefinition settings_definition(std::string label = "setup");

// A 16x16 picture of one colour.
Icon test_icon();

std::filesystem::path test_folder();
// Runs the helper program with these arguments and waits for its end
// (pumping meanwhile); its exit code, or -1 when it could not run.
int run_helper(const std::vector<std::string>& args);
// The same in two steps: the helper's process (null when it could not
// run), and its exit code once it has ended (at most 30 s; the handle is
// closed).
HANDLE start_helper(const std::vector<std::string>& args);
int wait_helper(HANDLE process);
// A variable of the environment; empty when unset.
std::string environment(const char* name);

}  // namespace peloryn::shell::win32::test
