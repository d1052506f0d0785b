// The other process of the backend's tests.
//   helper second <identifier> [args...]   a second launch: builds the
//       application with the single-instance guard; ends with 0 once it has
//       handed over (inside the build), with 3 when it found no instance.
//   helper move <window> <x> <y>           moves another process's window
//       (hexadecimal handle) and ends with 0.
//   helper late <identifier> <event>       a first instance that holds the
//       name but runs its setup step only once the named event is set,
//       taking messages meanwhile; ends with 0 when it then served the one
//       hand-over that came, after the setup step (6: one was served
//       before it, 7: none after it, 8: the event never came, 4: no build).

#include <cstdio>
#include <cstdlib>
#include <string>

#include "desktop/text.h"
#include "desktop/win32_app.h"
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

// Takes messages until `event` is set or `limit` has passed; whether it was.
bool pump_until_set(HANDLE event, DWORD limit) {
  const ULONGLONG end = GetTickCount64() + limit;
  for (;;) {
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    if (event != nullptr && WaitForSingleObject(event, 0) == WAIT_OBJECT_0) return true;
    const ULONGLONG now = GetTickCount64();
    if (now >= end) return false;
    const DWORD left = static_cast<DWORD>(end - now);
    MsgWaitForMultipleObjects(event != nullptr ? 1 : 0, &event, FALSE, left < 20 ? left : 20,
                              QS_ALLINPUT);
  }
}

int late_first(const std::string& identifier, const std::string& event_name) {
  bool set_up = false;
  int before = 0;
  int after = 0;
  Builder builder(std::make_unique<win32::Win32Backend>(nullptr));
  builder.single_instance(
      [&](App&, std::vector<std::string>, std::string) { ++(set_up ? after : before); });
  builder.setup([&](App&) -> peloryn::Status {
    set_up = true;
    return {};
  });
  AppContext context;
  context.identifier = identifier;
  context.product_name = "Peloryn test";
  auto app = builder.build(std::move(context));
  if (!app) {
    std::fprintf(stderr, "build failed: %s\n", app.error().c_str());
    return 4;
  }
  HANDLE event = OpenEventW(SYNCHRONIZE, FALSE, win32::widen(event_name).c_str());
  const bool went = pump_until_set(event, 30000);
  if (event != nullptr) CloseHandle(event);
  if (!went) return 8;
  static_cast<win32::Win32App&>(*app.value()).start();
  (void)pump_until_set(nullptr, 200);
  if (before != 0) return 6;
  return after == 1 ? 0 : 7;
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
  if (mode == "late" && argc == 4) return late_first(argv[2], argv[3]);
  std::fprintf(stderr,
               "usage: helper second <identifier> [args...] | move <window> <x> <y> | "
               "late <identifier> <event>\n");
  return 2;
}
