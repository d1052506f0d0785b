/*
 * Gives the user's application paths, built by the XDG rules from the identifier.
 */
#include "peloryn/shell/backend_support.h"
#include "peloryn/shell/platform.h"

namespace peloryn::shell {

AppPaths user_app_paths(std::string_view identifier) { return xdg_app_paths(identifier); }

}  // namespace peloryn::shell
