#pragma once
// The program's per-user folders on Windows: the identifier's folder in the
// roaming application data (settings), in the local application data
// (cache), and "logs" inside the local one.

#include <string_view>

#include "peloryn/shell/types.h"

namespace peloryn::shell::win32 {

AppPaths known_app_paths(std::string_view identifier);

}  // namespace peloryn::shell::win32
