#pragma once
#include <string_view>
namespace peloryn::shell {
class App;
}
namespace peloryn {
// Opens the settings window, or brings the open one forward on a section.
void open_setup_window(shell::App& app, std::string_view section);
}  // namespace peloryn
