/*
 * Decides whether WebKit must render without GPU acceleration. A LIBGL_ALWAYS_SOFTWARE value that
 * Mesa reads as yes, or the lack of an accessible DRM render node, forces software rendering.
 */
#include "rendering.h"

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <system_error>

namespace peloryn::shell::gtk {

namespace {

// Mesa reads any value but an empty one, "0" and "false" as yes.
bool told_software(std::optional<std::string_view> value) {
  // So "1" and "no" both mean software, while an unset variable, "", "0" and "false" do not.
  return value && !value->empty() && *value != "0" && *value != "false";
}

bool usable_render_node(const std::filesystem::path& dri) {
  std::error_code error;
  for (std::filesystem::directory_iterator it(dri, error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = it->path().filename().string();
    // A render node counts only when this process may both read and write it; a missing directory
    // gives none.
    if (name.rfind("renderD", 0) == 0 && ::access(it->path().c_str(), R_OK | W_OK) == 0)
      return true;
  }
  return false;
}

}  // namespace

bool software_gl_only(std::optional<std::string_view> always_software,
                      const std::filesystem::path& dri) {
  return told_software(always_software) || !usable_render_node(dri);
}

bool software_gl_only() {
  const char* value = std::getenv("LIBGL_ALWAYS_SOFTWARE");
  return software_gl_only(value == nullptr ? std::nullopt : std::optional<std::string_view>(value),
                          "/dev/dri");
}

void apply_rendering_policy(WebKitWebView* view) {
  // Otherwise WebKit keeps its default policy.
  if (!software_gl_only()) return;
  webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view),
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

}  // namespace peloryn::shell::gtk
