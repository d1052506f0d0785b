// The seam first: windows.h would turn its names into macros.
#include "desktop/desktop_api.h"

#include <windows.h>

#include <commctrl.h>
#include <dwmapi.h>

#include <mutex>
#include <string>
#include <vector>

namespace peloryn::shell::win32 {

namespace seam = ::peloryn::win32;

namespace {

// The seam's handle type carries the same pointer; this only casts it back.
HWND hwnd_of(seam::Hwnd hwnd) { return static_cast<HWND>(hwnd); }

// The WinEvent procedure receives no data of its own, so the seam's
// procedure of each hook is found by the hook's handle. Out-of-context hooks
// are called on the thread that set them, after set_win_event_hook answered.
struct HookTarget {
  seam::Api* api;
  seam::WinEventProc procedure;
};
// Shared by every DesktopApi object, since a trampoline can find a hook's target only by the
// hook's handle.
std::mutex& hooks_mutex() {
  static std::mutex mutex;
  return mutex;
}
// Maps each registered hook handle to the seam and procedure it was set for; entries are added
// after SetWinEventHook succeeds and erased by the owning seam's destructor.
std::map<HWINEVENTHOOK, HookTarget>& hook_targets() {
  static std::map<HWINEVENTHOOK, HookTarget> targets;
  return targets;
}

// The target is copied under the lock and called outside it, so a procedure that sets another hook
// does not block on the non-recursive mutex.
void CALLBACK win_event_trampoline(HWINEVENTHOOK hook, DWORD event, HWND hwnd, LONG object_id,
                                   LONG child_id, DWORD event_thread, DWORD event_time) {
  HookTarget target{};
  {
    std::lock_guard lock(hooks_mutex());
    const auto it = hook_targets().find(hook);
    // A handle with no entry, such as one whose seam has already been destroyed, is ignored.
    if (it == hook_targets().end()) return;
    target = it->second;
  }
  target.procedure(*target.api, hook, event, hwnd, object_id, child_id, event_thread, event_time);
}

// SetWindowCompositionAttribute's data as user32 takes it.
using CompositionFunction = BOOL(WINAPI*)(HWND, seam::WindowCompositionAttribData*);
// The seam's struct goes to user32 unconverted through CompositionFunction, so its size is pinned
// to three pointers; a change to the seam's declaration stops the build here.
static_assert(sizeof(seam::WindowCompositionAttribData) == 3 * sizeof(void*));

}  // namespace

// A struct rather than a free function, so that DesktopApi can befriend it and let it call
// forget_subclass.
struct SubclassTrampoline {
  static LRESULT CALLBACK call(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam,
                               UINT_PTR subclass_id, DWORD_PTR reference) {
    // reference is the Subclass address given to SetWindowSubclass, kept alive in subclasses_
    // until forget_subclass erases it.
    auto& subclass = *reinterpret_cast<DesktopApi::Subclass*>(reference);
    DesktopApi& api = *subclass.api;
    // The seam's procedure receives the caller's own reference_data, not the Subclass address that
    // the window carries.
    const LRESULT answer = subclass.procedure(api, hwnd, message, wparam, lparam, subclass_id,
                                              subclass.reference_data);
    // The window is going: the subclass goes with it.
    if (message == WM_NCDESTROY) {
      RemoveWindowSubclass(hwnd, call, subclass_id);
      // Erased last: subclass points into this record and is not touched afterwards, since answer
      // was already taken.
      api.forget_subclass(hwnd, subclass_id);
    }
    return answer;
  }
};

DesktopApi::DesktopApi() {
  // The hooks' registry outlives every seam, also one that ends with the
  // program's statics.
  (void)hooks_mutex();
  (void)hook_targets();
}

DesktopApi::~DesktopApi() {
  {
    // Registry entries go first, under the lock, so a trampoline running meanwhile finds no target
    // leading to this seam; only then are the hooks ended.
    std::lock_guard lock(hooks_mutex());
    for (const seam::Hwineventhook hook : hooks_)
      hook_targets().erase(static_cast<HWINEVENTHOOK>(hook));
  }
  for (const seam::Hwineventhook hook : hooks_) UnhookWinEvent(static_cast<HWINEVENTHOOK>(hook));
  // Subclasses still on live windows are removed, so their trampolines never read the Subclass
  // records freed along with subclasses_.
  for (const auto& [key, subclass] : subclasses_) {
    RemoveWindowSubclass(hwnd_of(key.first), SubclassTrampoline::call, key.second);
  }
}

void DesktopApi::forget_subclass(Hwnd hwnd, std::uintptr_t subclass_id) {
  subclasses_.erase({hwnd, subclass_id});
}

DesktopApi::Hwnd DesktopApi::find_window(std::u16string_view class_name) {
  // Each UTF-16 unit becomes one 16-bit wchar_t, giving the null-terminated string that the API
  // needs.
  const std::wstring name(class_name.begin(), class_name.end());
  return FindWindowW(name.c_str(), nullptr);
}

std::intptr_t DesktopApi::get_window_long_ptr(Hwnd hwnd, int index) {
  return GetWindowLongPtrW(hwnd_of(hwnd), index);
}

std::intptr_t DesktopApi::set_window_long_ptr(Hwnd hwnd, int index, std::intptr_t value) {
  return SetWindowLongPtrW(hwnd_of(hwnd), index, value);
}

bool DesktopApi::set_window_pos(Hwnd hwnd, Hwnd insert_after, int x, int y, int cx, int cy,
                                std::uint32_t flags) {
  return SetWindowPos(hwnd_of(hwnd), hwnd_of(insert_after), x, y, cx, cy, flags) != FALSE;
}

bool DesktopApi::show_window(Hwnd hwnd, int command) {
  return ShowWindow(hwnd_of(hwnd), command) != FALSE;
}

bool DesktopApi::is_iconic(Hwnd hwnd) { return IsIconic(hwnd_of(hwnd)) != FALSE; }

bool DesktopApi::is_window_visible(Hwnd hwnd) { return IsWindowVisible(hwnd_of(hwnd)) != FALSE; }

// The char16_t buffer is read as wchar_t of the same size; the answer is the count of characters
// copied, zero on failure.
int DesktopApi::get_class_name(Hwnd hwnd, char16_t* buffer, int max_count) {
  return GetClassNameW(hwnd_of(hwnd), reinterpret_cast<wchar_t*>(buffer), max_count);
}

std::uint32_t DesktopApi::register_window_message(std::u16string_view name) {
  const std::wstring text(name.begin(), name.end());
  return RegisterWindowMessageW(text.c_str());
}

DesktopApi::Hwineventhook DesktopApi::set_win_event_hook(
    std::uint32_t event_min, std::uint32_t event_max, Hmodule module, seam::WinEventProc procedure,
    std::uint32_t process_id, std::uint32_t thread_id, std::uint32_t flags) {
  // Windows calls win_event_trampoline, which finds the seam's procedure by the returned handle
  // and passes this seam first.
  const HWINEVENTHOOK hook = SetWinEventHook(event_min, event_max, static_cast<HMODULE>(module),
                                             win_event_trampoline, process_id, thread_id, flags);
  // On failure nothing is registered and the caller gets a null handle.
  if (hook == nullptr) return nullptr;
  {
    std::lock_guard lock(hooks_mutex());
    hook_targets()[hook] = HookTarget{this, procedure};
  }
  hooks_.push_back(hook);
  return hook;
}

bool DesktopApi::set_window_subclass(Hwnd hwnd, seam::SubclassProc procedure,
                                     std::uintptr_t subclass_id, std::uintptr_t reference_data) {
  // Allocated before the call, since its address is the subclass's reference data; when the call
  // fails, the unique_ptr frees it.
  auto subclass = std::make_unique<Subclass>(Subclass{this, procedure, reference_data});
  if (!SetWindowSubclass(hwnd_of(hwnd), SubclassTrampoline::call, subclass_id,
                         reinterpret_cast<DWORD_PTR>(subclass.get()))) {
    return false;
  }
  // A second call for the same window and id replaces the first.
  subclasses_[{hwnd, subclass_id}] = std::move(subclass);
  return true;
}

DesktopApi::Lresult DesktopApi::def_subclass_proc(Hwnd hwnd, std::uint32_t message, Wparam wparam,
                                                  Lparam lparam) {
  return DefSubclassProc(hwnd_of(hwnd), message, wparam, lparam);
}

seam::Hresult DesktopApi::dwm_set_window_attribute(Hwnd hwnd, std::uint32_t attribute,
                                                   const void* value, std::uint32_t size) {
  return DwmSetWindowAttribute(hwnd_of(hwnd), attribute, value, size);
}

seam::Ntstatus DesktopApi::rtl_get_version(seam::OsVersionInfoEx& info) {
  using Function = LONG(WINAPI*)(seam::OsVersionInfoEx*);
  // Looked up at run time, so a missing module or export answers NOT_IMPLEMENTED instead of
  // failing the call.
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  const auto function = ntdll != nullptr ? reinterpret_cast<Function>(reinterpret_cast<void*>(
                                               GetProcAddress(ntdll, "RtlGetVersion")))
                                         : nullptr;
  // The status for a routine that is not implemented, returned when RtlGetVersion cannot be found.
  constexpr seam::Ntstatus NOT_IMPLEMENTED = static_cast<seam::Ntstatus>(0xC0000002);
  return function != nullptr ? function(&info) : NOT_IMPLEMENTED;
}

DesktopApi::Hmodule DesktopApi::load_library(std::string_view name) {
  // Copied because the ANSI API needs a null-terminated name, which a string_view does not
  // promise.
  const std::string text(name);
  return LoadLibraryA(text.c_str());
}

void* DesktopApi::get_proc_address(Hmodule module, std::string_view name) {
  const std::string text(name);
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), text.c_str()));
}

bool DesktopApi::call_set_window_composition_attribute(void* function, Hwnd hwnd,
                                                       seam::WindowCompositionAttribData& data) {
  // A null function, as when the export was not found, gives false without any call.
  if (function == nullptr) return false;
  return reinterpret_cast<CompositionFunction>(function)(hwnd_of(hwnd), &data) != FALSE;
}

}  // namespace peloryn::shell::win32
