#pragma once
// The program's windows show the program's pages only: a navigation to any
// other address (a dropped link, a script) is cancelled, and no page opens
// a window of its own.

#include <string_view>

#include "interfaces.h"
#include "peloryn/result.h"

namespace peloryn::shell::win32::wv2 {

bool may_navigate(std::string_view uri);

// Guards the top-level document and every frame.
Status refuse_foreign_pages(ICoreWebView2* view);

}  // namespace peloryn::shell::win32::wv2
