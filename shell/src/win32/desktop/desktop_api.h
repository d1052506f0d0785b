/*
 * DesktopApi forwards each call of the seam to the matching Win32 function, converting the seam's
 * handle and string types. Two calls install callbacks: set_win_event_hook and set_window_subclass
 * put this file's trampolines in place and record which seam procedure each one leads to, so that
 * the trampolines can pass this object as the first argument. The object owns those records and
 * takes its hooks and subclasses off when it is destroyed.
 */
#pragma once
// The desktop layer's and the backdrop's Win32 seam, mapped onto the real
// functions. The seam's procedures take the seam itself as their first
// argument; the trampolines installed here supply it. Include this before
// windows.h.

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "desktop_layer/win32_api.h"

namespace peloryn::shell::win32 {

class DesktopApi final : public ::peloryn::win32::Api {
 public:
  using Hwnd = ::peloryn::win32::Hwnd;
  using Hmodule = ::peloryn::win32::Hmodule;
  using Hwineventhook = ::peloryn::win32::Hwineventhook;
  using Wparam = ::peloryn::win32::Wparam;
  using Lparam = ::peloryn::win32::Lparam;
  using Lresult = ::peloryn::win32::Lresult;

  // Touches the process-wide hook registry, so that it is built before this object and destroyed
  // after it.
  DesktopApi();
  // Main thread: the hooks end and the subclasses are taken off.
  ~DesktopApi() override;
  DesktopApi(const DesktopApi&) = delete;
  DesktopApi& operator=(const DesktopApi&) = delete;

  Hwnd find_window(std::u16string_view class_name) override;
  std::intptr_t get_window_long_ptr(Hwnd hwnd, int index) override;
  std::intptr_t set_window_long_ptr(Hwnd hwnd, int index, std::intptr_t value) override;
  bool set_window_pos(Hwnd hwnd, Hwnd insert_after, int x, int y, int cx, int cy,
                      std::uint32_t flags) override;
  bool show_window(Hwnd hwnd, int command) override;
  bool is_iconic(Hwnd hwnd) override;
  bool is_window_visible(Hwnd hwnd) override;
  int get_class_name(Hwnd hwnd, char16_t* buffer, int max_count) override;
  std::uint32_t register_window_message(std::u16string_view name) override;
  Hwineventhook set_win_event_hook(std::uint32_t event_min, std::uint32_t event_max, Hmodule module,
                                   ::peloryn::win32::WinEventProc procedure,
                                   std::uint32_t process_id, std::uint32_t thread_id,
                                   std::uint32_t flags) override;
  bool set_window_subclass(Hwnd hwnd, ::peloryn::win32::SubclassProc procedure,
                           std::uintptr_t subclass_id, std::uintptr_t reference_data) override;
  Lresult def_subclass_proc(Hwnd hwnd, std::uint32_t message, Wparam wparam,
                            Lparam lparam) override;
  ::peloryn::win32::Hresult dwm_set_window_attribute(Hwnd hwnd, std::uint32_t attribute,
                                                     const void* value,
                                                     std::uint32_t size) override;
  ::peloryn::win32::Ntstatus rtl_get_version(::peloryn::win32::OsVersionInfoEx& info) override;
  Hmodule load_library(std::string_view name) override;
  void* get_proc_address(Hmodule module, std::string_view name) override;
  bool call_set_window_composition_attribute(
      void* function, Hwnd hwnd, ::peloryn::win32::WindowCompositionAttribData& data) override;

  // A subclass that the seam installed: whom its trampoline calls.
  struct Subclass {
    DesktopApi* api;
    ::peloryn::win32::SubclassProc procedure;
    std::uintptr_t reference_data;
  };

 private:
  // Called by the trampoline when a window is destroyed, dropping the Subclass record that is no
  // longer needed.
  void forget_subclass(Hwnd hwnd, std::uintptr_t subclass_id);
  friend struct SubclassTrampoline;

  // Owns each Subclass whose address a window holds as reference data; the key of window and id
  // lets a repeated install replace the old record.
  std::map<std::pair<Hwnd, std::uintptr_t>, std::unique_ptr<Subclass>> subclasses_;
  // Every hook set through this object, for the destructor to erase from the registry and unhook.
  std::vector<Hwineventhook> hooks_;
};

}  // namespace peloryn::shell::win32
