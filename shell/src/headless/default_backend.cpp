// The program's backend when the build chose the headless one
// (PELORYN_BACKEND=headless): a program that runs with no desktop.

#include "peloryn/shell/headless.h"

namespace peloryn::shell {

std::unique_ptr<Backend> default_backend() { return std::make_unique<HeadlessBackend>(); }

}  // namespace peloryn::shell
