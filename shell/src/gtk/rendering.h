#pragma once
// How the web views draw. WebKit composites with OpenGL wherever GL exists,
// also when that GL is Mesa's software rasteriser: there every frame wakes
// all of its raster threads, and a page that only changes a few pixels a
// second costs several per cent of a core. Without a GPU the views draw on
// the CPU instead, which is what the software rasteriser does anyway, at a
// small part of the cost.

#include <filesystem>
#include <optional>
#include <string_view>

#include <webkit2/webkit2.h>

namespace peloryn::shell::gtk {

// Whether GL here can only be software: Mesa is told to use software
// (LIBGL_ALWAYS_SOFTWARE), or no GPU render node under `dri` can be opened
// for reading and writing.
bool software_gl_only(std::optional<std::string_view> always_software,
                      const std::filesystem::path& dri);

// The same, for this process and machine.
bool software_gl_only();

// Before the view draws its first frame.
void apply_rendering_policy(WebKitWebView* view);

}  // namespace peloryn::shell::gtk
