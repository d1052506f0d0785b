#pragma once
// System notifications as Windows toasts (WinRT) under the program's
// application id, silent, registered for a program without a package by
// the per-user AppUserModelId key (display name and icon). Where no toast
// can be had (an old Windows, a class that does not activate, toasts
// refused) the fallback shows the same title and body.

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "peloryn/shell/facilities.h"

namespace peloryn::shell::win32 {

// The toast document: a generic binding with the title and the body, and
// no sound.
std::wstring toast_xml(std::string_view title, std::string_view body);

class ToastNotifications final : public Notifications {
 public:
  using Fallback = std::function<Status(std::string_view title, std::string_view body)>;

  ToastNotifications(std::wstring app_id, std::wstring display_name,
                     std::optional<std::filesystem::path> icon, Fallback fallback);

  // Any thread.
  Status show(std::string_view title, std::string_view body) override;
  // The toast alone, without the fallback.
  Status show_toast(std::string_view title, std::string_view body);

 private:
  void register_app_id();
  // True when shown, false when the toast settings refuse it, an error when
  // no toast could be had.
  Result<bool> try_toast(std::string_view title, std::string_view body);

  std::wstring app_id_;
  std::wstring display_name_;
  std::optional<std::filesystem::path> icon_;
  Fallback fallback_;
  std::once_flag registered_;
};

}  // namespace peloryn::shell::win32
