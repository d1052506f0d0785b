// The other process of the backend's tests.
//   helper second <identifier> [args...]   a second launch: builds the
//       application with the single-instance guard; ends with 0 once it has
//       handed over (inside the build), with 3 when it found no instance.
//   helper move <window> <x> <y>           moves another process's window
//       (hexadecimal handle) and ends with 0.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "desktop/win32_backend.h"
#include "peloryn/shell/builder.h"

#include <windows.h>

namespace {

using namespace peloryn::shell;

int second_launch(const std::string& identifier) {
  Builder builder(std::make_unique<win32::Win32Backend>(nullptr));
  builder.single_instance([](App&, std::vector<std::string>, std::string) {});
  AppContext context;
  context.identifier = identifier;
  context.product_name = "Peloryn test";
  auto app = builder.build(std::move(context));
  if (!app) {
    std::fprintf(stderr, "build failed: %s\n", app.error().c_str());
    return 4;
  }
  return 3;
}

int move_window(const char* window, const char* x, const char* y) {
  const auto hwnd = reinterpret_cast<HWND>(std::strtoull(window, nullptr, 16));
  if (!SetWindowPos(hwnd, nullptr, std::atoi(x), std::atoi(y), 0, 0,
                    SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE)) {
    return 5;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "second" && argc > 2) return second_launch(argv[2]);
  if (mode == "move" && argc == 5) return move_window(argv[2], argv[3], argv[4]);
  std::fprintf(stderr, "usage: helper second <identifier> [args...] | move <window> <x> <y>\n");
  return 2;
}
