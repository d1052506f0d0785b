#pragma once
// The options object the program gives the runtime when it creates the
// environment: the browser arguments both windows share, the language left
// to the system, and the engine version the declared interfaces were taken
// from.

#include <string>

#include "interfaces.h"

namespace peloryn::shell::win32::wv2 {

// The product version of the interface tables the program declares.
inline constexpr std::wstring_view TARGET_BROWSER_VERSION = L"143.0.3650.58";

struct EnvironmentSettings {
  std::wstring browser_arguments;
  std::wstring language;  // empty: the system's
  std::wstring target_version{TARGET_BROWSER_VERSION};
};

ComPtr<ICoreWebView2EnvironmentOptions> make_environment_options(EnvironmentSettings settings);

}  // namespace peloryn::shell::win32::wv2
