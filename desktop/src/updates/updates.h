#pragma once
#include <cstdint>
#include <string_view>
#include <vector>
namespace peloryn::shell {
class App;
}
namespace peloryn {
std::vector<std::uint64_t> parse_version(std::string_view text);
bool is_newer(std::string_view latest, std::string_view current);
void check_for_updates(shell::App& app, bool manual);  // blocking
void open_update_page(shell::App& app);
void auto_update_loop(shell::App& app);  // starts the loop on the task runtime
}  // namespace peloryn
