#include "desktop/single_instance.h"

#include <chrono>
#include <thread>

#include <nlohmann/json.hpp>

#include "desktop/text.h"
#include "desktop/window_classes.h"
#include "peloryn/json_reader.h"

namespace peloryn::shell::win32 {

namespace {

constexpr const wchar_t* INSTANCE_CLASS = L"PelorynInstance";
constexpr ULONG_PTR HANDOVER_TAG = 0x504C5259;  // "PLRY"
constexpr UINT WM_DELIVER = WM_APP + 2;
constexpr UINT HANDOVER_TIMEOUT_MS = 10000;
// A first instance that has its mutex but not yet (or no longer) its
// window is looked for this long.
constexpr auto FIND_DEADLINE = std::chrono::seconds(5);
constexpr auto FIND_PAUSE = std::chrono::milliseconds(50);

struct HandleCloser {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using OwnedHandle = std::unique_ptr<void, HandleCloser>;

// The message-only window of another process with the identifier's name.
HWND running_instance(const std::wstring& name) {
  const DWORD own = GetCurrentProcessId();
  HWND candidate = nullptr;
  while ((candidate = FindWindowExW(HWND_MESSAGE, candidate, INSTANCE_CLASS, name.c_str())) !=
         nullptr) {
    DWORD process = 0;
    GetWindowThreadProcessId(candidate, &process);
    if (process != own) return candidate;
  }
  return nullptr;
}

Status hand_over(const std::wstring& name, const std::vector<std::string>& args,
                 const std::string& cwd) {
  HWND target = running_instance(name);
  for (auto deadline = std::chrono::steady_clock::now() + FIND_DEADLINE;
       target == nullptr && std::chrono::steady_clock::now() < deadline;
       target = running_instance(name)) {
    std::this_thread::sleep_for(FIND_PAUSE);
  }
  if (target == nullptr) return Error{"the running instance has no window to hand over to"};
  DWORD process = 0;
  GetWindowThreadProcessId(target, &process);
  // The launch the user just made may bring the running one's window up.
  AllowSetForegroundWindow(process);
  const std::string text = json_text(nlohmann::json{{"args", args}, {"cwd", cwd}});
  COPYDATASTRUCT data{};
  data.dwData = HANDOVER_TAG;
  data.cbData = static_cast<DWORD>(text.size());
  data.lpData = const_cast<char*>(text.data());
  DWORD_PTR answer = 0;
  // Waited for up to the bound even when the running one seems hung: while
  // it starts it may go seconds without taking a message.
  if (!SendMessageTimeoutW(target, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_BLOCK,
                           HANDOVER_TIMEOUT_MS, &answer) ||
      answer != TRUE) {
    return Error{"the running instance did not answer"};
  }
  return {};
}

}  // namespace

Result<SingleInstance::Outcome> SingleInstance::acquire(const std::string& identifier,
                                                        const std::vector<std::string>& args,
                                                        const std::string& cwd,
                                                        std::unique_ptr<SingleInstance>& guard) {
  const std::wstring name = widen(identifier);
  // The window exists before the mutex, so that no later launch finds the
  // mutex without a window to hand over to.
  HWND window = CreateWindowExW(0, register_class(INSTANCE_CLASS, procedure), name.c_str(), 0, 0, 0,
                                0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (window == nullptr) return Error{last_error_text("cannot create the instance window")};
  OwnedHandle mutex(CreateMutexW(nullptr, FALSE, (L"Local\\" + name).c_str()));
  const DWORD error = GetLastError();
  if (!mutex) {
    DestroyWindow(window);
    return Error{error_text("cannot create the instance mutex", error)};
  }
  if (error != ERROR_ALREADY_EXISTS) {
    // A launch of lower integrity (the first one elevated, the second not)
    // may still hand over.
    ChangeWindowMessageFilterEx(window, WM_COPYDATA, MSGFLT_ALLOW, nullptr);
    guard = std::make_unique<SingleInstance>(mutex.release(), window);
    return Outcome::first;
  }
  DestroyWindow(window);
  mutex.reset();
  if (Status handed = hand_over(name, args, cwd); !handed) return Error{handed.error()};
  return Outcome::handed_over;
}

SingleInstance::SingleInstance(HANDLE mutex, HWND window) : mutex_(mutex), window_(window) {
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

SingleInstance::~SingleInstance() {
  SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
  DestroyWindow(window_);
  CloseHandle(mutex_);
}

void SingleInstance::set_handover(Handover handover) {
  handover_ = std::move(handover);
  if (!received_.empty()) PostMessageW(window_, WM_DELIVER, 0, 0);
}

void SingleInstance::receive(const COPYDATASTRUCT& data) {
  const std::string text(static_cast<const char*>(data.lpData), data.cbData);
  const nlohmann::json message = nlohmann::json::parse(text, nullptr, false);
  Received received;
  if (message.is_object()) {
    if (message.contains("args") && message["args"].is_array()) {
      for (const auto& arg : message["args"]) {
        if (arg.is_string()) received.args.push_back(arg.get<std::string>());
      }
    }
    if (message.contains("cwd") && message["cwd"].is_string())
      received.cwd = message["cwd"].get<std::string>();
  }
  received_.push_back(std::move(received));
  // The sender waits for the answer; the callback runs after it.
  PostMessageW(window_, WM_DELIVER, 0, 0);
}

void SingleInstance::deliver() {
  while (handover_ && !received_.empty()) {
    Received next = std::move(received_.front());
    received_.pop_front();
    handover_(std::move(next.args), std::move(next.cwd));
  }
}

LRESULT CALLBACK SingleInstance::procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* self = reinterpret_cast<SingleInstance*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self != nullptr && message == WM_COPYDATA) {
    const auto& data = *reinterpret_cast<const COPYDATASTRUCT*>(lparam);
    if (data.dwData != HANDOVER_TAG) return FALSE;
    self->receive(data);
    return TRUE;
  }
  if (self != nullptr && message == WM_DELIVER) {
    self->deliver();
    return 0;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

}  // namespace peloryn::shell::win32
