#pragma once
namespace peloryn::shell {
class App;
}
namespace peloryn {
// Brings the start-at-login entry in line with `wanted`; a failed query
// enables it when wanted. Every failure is dropped.
void sync_autostart(shell::App& app, bool wanted);
}  // namespace peloryn
