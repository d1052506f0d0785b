/*
 * Runs the reminder scheduler every 15 seconds. Each pass takes a copy of the settings and the
 * quiet state, gathers instants from the cached documents of the previous, current and next month,
 * and hands them to reminder_pass along with the NotifiedSet. That set lives for the whole loop,
 * so a reminder that stays due across several passes is given only once. The resulting actions
 * become system notifications or "play-sound" events to the widget, in the order they are
 * returned.
 */
#include <chrono>
#include <thread>

#include "app_state/app_state.h"
#include "app_state/events.h"
#include "peloryn/shell/app.h"
#include "reminders/reminders.h"
#include "reminders/scheduler.h"
#include "service_client/service_client.h"

namespace peloryn {
namespace {

constexpr std::chrono::seconds PASS_INTERVAL{15};

bool quiet_now(shell::App& app, const Settings& settings) {
  // Quiet applies only when the setting is on and the system reports one of the QUIET_STATES. A
  // failed query counts as not quiet.
  if (!settings.quiet) return false;
  const auto state = app.system_state().user_notification_state();
  return state && is_quiet_state(state.value());
}

}  // namespace

Status play_sound(shell::App& app, std::string_view sound) {
  return emit_text_to_widget(app, "play-sound", sound);
}

void run_reminder_pass(shell::App& app, NotifiedSet& notified,
                       std::chrono::system_clock::time_point now) {
  const Settings settings = managed_app_state(app)->clone_settings();
  // Without a city the pass does nothing and leaves `notified` as it is.
  if (!settings.city) return;
  const std::int64_t now_seconds =
      std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
  const bool quiet = quiet_now(app, settings);

  const ServiceEnv env = service_env(app);
  std::vector<PrayerInstant> instants;
  // Reading three months lets instants near a month edge be found on either side. A month with no
  // cache path is skipped.
  for (const std::int32_t offset : {-1, 0, 1}) {
    const auto path = times_cache_path(env, settings, month_string(offset, now));
    if (!path) continue;
    // Whatever its age: the scheduler never asks the service.
    if (const auto document = read_cache_file(*path, now)) {
      gather_instants(document->first, instants);
    }
  }

  for (const ReminderAction& action :
       reminder_pass(settings, now_seconds, quiet, std::move(instants), notified)) {
    // A notification or sound that fails is dropped, and the remaining actions still run.
    if (const auto* notice = std::get_if<ReminderNotification>(&action)) {
      (void)app.notifications().show(notice->title, notice->body);
    } else {
      (void)play_sound(app, std::get<ReminderSound>(action).name);
    }
  }
}

void reminder_loop(shell::App& app) {
  NotifiedSet notified;
  for (;;) {
    // The loop sleeps before each pass, so the first pass runs 15 s after start. Because the 90 s
    // due window is longer than this interval, every due moment is seen by a pass.
    std::this_thread::sleep_for(PASS_INTERVAL);
    run_reminder_pass(app, notified, std::chrono::system_clock::now());
  }
}

}  // namespace peloryn
