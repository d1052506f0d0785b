/*
 * Gives BASE_URL its one definition, from the build's PELORYN_BASE_URL macro.
 */
#include "config/app_config.h"

namespace peloryn {

const std::string_view BASE_URL = PELORYN_BASE_URL;

}  // namespace peloryn
