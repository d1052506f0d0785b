/*
 * Formats a failed call as its name followed by its error number in decimal.
 */
#include "win32_error.h"

namespace peloryn::shell {

std::string win32_error_text(std::string_view call, unsigned long error) {
  return std::string(call) + " failed with error " + std::to_string(error);
}

}  // namespace peloryn::shell
