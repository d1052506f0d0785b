#pragma once
// The stand-in's environment object.

#include "webview2/interfaces.h"

namespace peloryn::shell::win32::wv2::stand_in {

ComPtr<ICoreWebView2Environment> make_environment();

}  // namespace peloryn::shell::win32::wv2::stand_in
