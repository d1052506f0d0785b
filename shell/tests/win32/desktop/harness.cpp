/*
 * Builds one application through the Win32 backend for the whole test run and gives the tests the
 * tools around it. build_app registers the single-instance guard, notifications, autostart, the
 * opener and process services, and records each hand-over into the shared Observed record. app()
 * builds and starts it lazily, once. pump and pump_until drive the calling thread's message queue,
 * and wait_helper uses pump_until while a helper process runs, so this thread keeps taking
 * messages meanwhile. The window definitions and a one-colour icon are fixed inputs for the tests.
 */
#include "harness.h"

#include <cstdlib>

#include "desktop/process.h"
#include "desktop/run_key.h"
#include "desktop/text.h"
#include "desktop/win32_backend.h"
#include "peloryn/shell/builder.h"

namespace peloryn::shell::win32::test {

// A function-local static gives one record shared by the hand-over callback and the tests, which
// reset it with observed() = {} before they look.
Observed& observed() {
  static Observed seen;
  return seen;
}

namespace {

std::unique_ptr<App> build_app() {
  Builder builder(std::make_unique<Win32Backend>(nullptr));
  builder
      .single_instance([](App& app, std::vector<std::string> args, std::string cwd) {
        // Each hand-over appends one entry to args and one to cwds, in arrival order, so front()
        // is the first hand-over since the last reset.
        observed().handover_on_main_thread = app.is_main_thread();
        observed().handover_args.push_back(std::move(args));
        observed().handover_cwds.push_back(std::move(cwd));
      })
      .notifications()
      .autostart({"--autostart"})
      .opener()
      .process();
  AppContext context;
  context.identifier = IDENTIFIER;
  context.product_name = PRODUCT;
  context.version = "0.0.0";
  context.default_window_icon = test_icon();
  // The comparison is exact: a window labelled "widget" may do anything, while "widget-bridge" or
  // "setup-bridge" may only do "opener:open_url".
  context.permits = [](std::string_view label, std::string_view operation) {
    return label == "widget" || operation == "opener:open_url";
  };
  context.may_open_url = [](std::string_view, std::string_view url) {
    return url.rfind("https://allowed.invalid/", 0) == 0;
  };
  auto built = builder.build(std::move(context));
  // Every test needs the application, so a failed build ends the whole run instead of leaving
  // tests on a null object.
  if (!built) {
    std::fprintf(stderr, "the application could not be built: %s\n", built.error().c_str());
    std::abort();
  }
  return std::move(built).value();
}

}  // namespace

Win32App& app() {
  // The lambda runs once, on the first call; start() comes before any caller gets the object, so a
  // hand-over arriving during a test is already served.
  static const std::unique_ptr<App> held = [] {
    auto built = build_app();
    // The (empty) setup step has run: hand-overs are served from here on.
    static_cast<Win32App&>(*built).start();
    return built;
  }();
  return static_cast<Win32App&>(*held);
}

void pump() {
  MSG message{};
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The condition is checked after each pump, so one that already holds returns before any wait.
  for (;;) {
    pump();
    if (done()) return true;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // Each wait lasts at most 20 ms, or what is left if less: with a 15 s timeout the loop wakes
    // about every 20 ms to recheck.
    if (left.count() <= 0) return false;
    // Wakes for the next message, or after a short while for conditions
    // that another process or thread makes true.
    MsgWaitForMultipleObjects(
        0, nullptr, FALSE, static_cast<DWORD>(std::min<long long>(left.count(), 20)), QS_ALLINPUT);
  }
}

WindowDefinition widget_definition(std::string label) {
  WindowDefinition w;
  w.label = std::move(label);
  w.page = "index.html";
  w.title = PRODUCT;
  w.inner_size = {272, 96};
  w.centered = false;
  w.visible = false;
  w.focused = false;
  w.transparent = true;
  w.decorations = false;
  w.shadow = false;
  w.skip_taskbar = true;
  w.resizable = false;
  w.maximizable = false;
  w.minimizable = false;
  return w;
}

WindowDefinition settings_definition(std::string label) {
  WindowDefinition w;
  w.label = std::move(label);
  w.page = "setup.html";
  w.title = "Peloryn settings";
  w.inner_size = {460, 720};
  w.min_inner_size = LogicalSize{400, 520};
  w.centered = true;
  return w;
}

Icon test_icon() {
  Icon icon;
  icon.width = 16;
  icon.height = 16;
  // 256 pixels of 4 bytes each in RGBA order, 1024 bytes in all.
  for (int i = 0; i < 16 * 16; ++i) icon.rgba.insert(icon.rgba.end(), {0xC8, 0xA0, 0x40, 0xFF});
  return icon;
}

std::filesystem::path test_folder() { return own_executable().parent_path(); }

HANDLE start_helper(const std::vector<std::string>& args) {
  // The helper executable is looked for beside the test executable.
  std::vector<std::wstring> command{(test_folder() / "win32_desktop_helper.exe").wstring()};
  for (const std::string& arg : args) command.push_back(widen(arg));
  std::wstring line = command_line_of(command);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // With a null working folder, the helper starts in this process's working folder, which the
  // single-instance test compares against; the command line buffer is passed mutable, as
  // CreateProcessW requires.
  if (!CreateProcessW(command.front().c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &process)) {
    return nullptr;
  }
  // Only the process handle is needed; the caller must hand it to wait_helper, which closes it.
  CloseHandle(process.hThread);
  return process.hProcess;
}

int wait_helper(HANDLE process) {
  if (process == nullptr) return -1;
  // On timeout the helper is terminated and code stays at -1, so a hung helper reports -1 rather
  // than a real exit code.
  const bool ended = pump_until([&] { return WaitForSingleObject(process, 0) == WAIT_OBJECT_0; },
                                std::chrono::seconds(30));
  DWORD code = static_cast<DWORD>(-1);
  if (ended) GetExitCodeProcess(process, &code);
  if (!ended) TerminateProcess(process, 9);
  CloseHandle(process);
  return static_cast<int>(code);
}

// A helper that could not start yields a null handle, and wait_helper turns that into -1.
int run_helper(const std::vector<std::string>& args) { return wait_helper(start_helper(args)); }

std::string environment(const char* name) {
  // An unset variable and one set to the empty string both give an empty result.
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

}  // namespace peloryn::shell::win32::test
