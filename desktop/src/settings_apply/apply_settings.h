#pragma once
#include <functional>

#include "peloryn/result.h"
#include "settings_model/settings_model.h"
namespace peloryn::shell {
class App;
}
namespace peloryn {
// Where a change comes from. The settings page has no control for `pos`,
// `expanded` and `adhan`: its copy of them may be older than the widget's
// own saves, so they are taken from the settings that its save replaces.
enum class SettingsSource { whole_record, settings_page };
// What follows every applied change beside the apply path's own steps. The
// tray puts the rebuild of its menu here when it creates its icon, so that
// the apply path needs nothing of the tray.
struct SettingsFollower {
  std::function<void(shell::App&)> follow;
};
// The one path through which every settings change is applied. Every step
// runs whatever the others do; the answer is that of the settings.json
// write, and the new settings stay in place when it fails.
Status apply_settings(shell::App& app, Settings input,
                      SettingsSource source = SettingsSource::whole_record);
}  // namespace peloryn
