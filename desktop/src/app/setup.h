#pragma once
#include "peloryn/result.h"
namespace peloryn::shell {
class App;
}
namespace peloryn {
// The setup hook: turns the configured application into the running widget.
Status setup_app(shell::App& app);
}  // namespace peloryn
