#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "peloryn/result.h"

namespace peloryn::shell {
class App;
}
namespace peloryn {
struct ServiceEnv;

inline constexpr std::string_view UPDATE_MANIFEST_PATH = "/desktop/update/latest.json";
inline constexpr std::string_view UPDATE_PAGE_PATH =
    "/desktop/?utm_source=peloryn-desktop&utm_medium=app&utm_campaign=update";

// The number of the next piece of `rest` (split at "." and "-"); none once
// the text is used up, which leaves `rest` empty.
std::optional<std::uint64_t> next_version_part(std::optional<std::string_view>& rest);
// `text` without the blanks (spaces, tabs, line ends) around it.
std::string_view trim_blanks(std::string_view text);
// Blanks around the text and a build suffix ("+build1") are not read.
std::vector<std::uint64_t> parse_version(std::string_view text);
// False for an empty (or blank) latest; otherwise whether its parts are greater.
bool is_newer(std::string_view latest, std::string_view current);
// The manifest's "version" text without the blanks around it, or empty when
// the answer names none.
std::string manifest_version(const Result<nlohmann::json>& manifest);

void check_for_updates(shell::App& app, bool manual);  // blocking
void check_for_updates(shell::App& app, bool manual, const ServiceEnv& env);
void open_update_page(shell::App& app);
void auto_update_loop(shell::App& app);  // starts the loop on the task runtime
void auto_update_loop(shell::App& app, const ServiceEnv& env);
}  // namespace peloryn
