#pragma once
// The reminder scheduler's decisions, free of any clock, file or window: the
// prayer instants gathered from month documents, and one pass over them at a
// given now against the set of what was handled already.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "peloryn/shell/facilities.h"
#include "settings_model/settings_model.h"

namespace peloryn {

struct PrayerInstant {
  std::string name;
  std::int64_t at = 0;
  std::string date;  // as the document writes it; empty when it has none
  friend bool operator==(const PrayerInstant&, const PrayerInstant&) = default;
};

struct NotifiedKey {
  std::string prayer;
  std::string kind;  // "notify", "adhan" or "jumuah"
  std::int64_t at = 0;
  friend bool operator==(const NotifiedKey&, const NotifiedKey&) = default;
};
struct NotifiedKeyHash {
  std::size_t operator()(const NotifiedKey& key) const;
};
using NotifiedSet = std::unordered_set<NotifiedKey, NotifiedKeyHash>;

struct ReminderNotification {
  std::string title;
  std::string body;
  friend bool operator==(const ReminderNotification&, const ReminderNotification&) = default;
};
struct ReminderSound {
  std::string name;  // "chime", "sunni", "fajr" or "shia"
  friend bool operator==(const ReminderSound&, const ReminderSound&) = default;
};
using ReminderAction = std::variant<ReminderNotification, ReminderSound>;

inline constexpr std::array<shell::UserNotificationState, 4> QUIET_STATES = {
    shell::UserNotificationState::busy, shell::UserNotificationState::running_d3d_full_screen,
    shell::UserNotificationState::presentation_mode, shell::UserNotificationState::quiet_time};
bool is_quiet_state(shell::UserNotificationState state);

// Appends the five prayers of every day of one month document, in document
// order; only integer instants that fit 64 signed bits count.
void gather_instants(const nlohmann::json& document, std::vector<PrayerInstant>& instants);

// A date text of the form "%Y-%m-%d" that names a Friday.
bool is_friday(std::string_view date);

// One pass from the gathered instants on: sorted (stable) by instant, the
// three checks per instant, then keys 48 hours old or more pruned. Answers
// the notifications and sounds to give, in order. Nothing at all, not even
// pruning, without a city.
std::vector<ReminderAction> reminder_pass(const Settings& settings, std::int64_t now, bool quiet,
                                          std::vector<PrayerInstant> instants,
                                          NotifiedSet& notified);

}  // namespace peloryn
