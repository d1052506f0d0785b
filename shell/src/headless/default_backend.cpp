#include "peloryn/shell/headless.h"

namespace peloryn::shell {

std::unique_ptr<Backend> default_backend() { return std::make_unique<HeadlessBackend>(); }

}  // namespace peloryn::shell
