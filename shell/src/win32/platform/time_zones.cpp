// Windows names its zones its own way ("Pakistan Standard Time"), and the
// web view's engine carries zone data of its own: nothing here tells which
// IANA names that engine knows, so no name is refused. The widget page
// checks the zone it is given against its engine itself.

#include "peloryn/shell/platform.h"

namespace peloryn::shell {

std::optional<bool> time_zone_known(std::string_view) { return std::nullopt; }

}  // namespace peloryn::shell
