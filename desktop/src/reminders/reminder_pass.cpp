/*
 * Decides which notifications and sounds are due in one pass. reminder_pass sorts the instants by
 * time, runs Pass::check on each one, and then prunes the NotifiedSet. Pass handles three kinds of
 * reminder: a notice `notify` minutes before a prayer, the adhan sound at the prayer itself, and a
 * Jumu'ah notice 30 minutes before a Friday dhuhr. Each fires when now lies within 90 s after its
 * moment and its key is new to the set. Every subtraction goes through difference, so no instant,
 * however far off, can overflow.
 */
#include <algorithm>
#include <functional>
#include <limits>
#include <optional>

#include "reminders/scheduler.h"
#include "string_tables/string_tables.h"

namespace peloryn {
namespace {

constexpr std::int64_t DUE_WINDOW = 90;
constexpr std::int64_t JUMUAH_LEAD = 1800;
constexpr std::int64_t FORGET_AFTER = 172800;

// a - b, or none where that leaves the 64-bit range: an instant so far out
// is never due and is always old.
std::optional<std::int64_t> difference(std::int64_t a, std::int64_t b) {
  constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t highest = std::numeric_limits<std::int64_t>::max();
  // With a negative b, a - b grows and overflows only when a > max + b. With b >= 0 it underflows
  // only when a < min + b. For example, a = max and b = -1 answers none.
  if (b < 0 ? a > highest + b : a < lowest + b) return std::nullopt;
  return a - b;
}

// Whether now lies within 90 s from moment on, both ends included.
bool due(std::int64_t now, std::optional<std::int64_t> moment) {
  if (!moment) return false;
  const auto d = difference(now, *moment);
  // For a moment at 1000, any now from 1000 to 1090 is due, while 999 and 1091 are not.
  return d && *d >= 0 && *d <= DUE_WINDOW;
}

class Pass {
 public:
  // settings.city must be set, which reminder_pass checks. city_name_ refers into `settings`, so a
  // Pass must not outlive them.
  Pass(const Settings& settings, std::int64_t now, bool quiet, NotifiedSet& notified)
      : settings_(settings),
        city_name_(settings.city->name),
        now_(now),
        quiet_(quiet),
        notified_(notified) {}

  void check(const PrayerInstant& instant) {
    const bool enabled = std::find(settings_.prayers.begin(), settings_.prayers.end(),
                                   instant.name) != settings_.prayers.end();
    const std::string label = translate(settings_.lang, "prayers", instant.name);
    // The notice and the adhan both need the prayer enabled and notify set. Jumu'ah depends on
    // neither setting.
    if (enabled && settings_.notify) remind(instant, label, *settings_.notify);
    if (enabled && settings_.notify && settings_.sound == "adhan") call_to_prayer(instant);
    if (settings_.jumuah && instant.name == "dhuhr" && is_friday(instant.date)) jumuah(instant);
  }

  std::vector<ReminderAction> take_actions() { return std::move(actions_); }

 private:
  void remind(const PrayerInstant& instant, const std::string& label, std::uint32_t minutes) {
    // Casting to 64 bits before multiplying keeps the product in range. For example, minutes = 10
    // gives lead 600, so an instant at 5000 is due for any now from 4400 to 4490.
    const std::int64_t lead = 60 * static_cast<std::int64_t>(minutes);
    if (!due(now_, difference(instant.at, lead))) return;
    // A key is stored only once its moment is due, so a reminder checked too early is not used up.
    if (!first_time({instant.name, "notify", instant.at})) return;
    const std::string body =
        minutes != 0 ? translate_args(settings_.lang, "notifySoon",
                                      {{"prayer", label}, {"n", std::to_string(minutes)}})
                     : translate_args(settings_.lang, "notifyNow", {{"prayer", label}});
    notify(label, body);
    // The chime goes with the notice. The "adhan" sound comes separately, at the instant, from
    // call_to_prayer.
    if (settings_.sound == "chime") sound("chime");
  }

  void call_to_prayer(const PrayerInstant& instant) {
    if (!due(now_, instant.at)) return;
    if (!first_time({instant.name, "adhan", instant.at})) return;
    // The shia school uses "shia" for every prayer. Otherwise fajr gets "fajr" and every other
    // prayer gets "sunni".
    sound(settings_.school == "shia" ? "shia" : instant.name == "fajr" ? "fajr" : "sunni");
  }

  void jumuah(const PrayerInstant& instant) {
    if (!due(now_, difference(instant.at, JUMUAH_LEAD))) return;
    // The kind "jumuah" keeps this key apart from dhuhr's "notify" key at the same instant.
    if (!first_time({"dhuhr", "jumuah", instant.at})) return;
    notify(translate(settings_.lang, "app", "jumuahTitle"),
           translate(settings_.lang, "app", "jumuahBody"));
    // Any sound setting except "off" chimes here, including "adhan".
    if (settings_.sound != "off") sound("chime");
  }

  // The key stays whatever follows, so nothing is tried twice.
  bool first_time(NotifiedKey key) { return notified_.insert(std::move(key)).second; }

  void notify(const std::string& title_lead, std::string body) {
    actions_.emplace_back(ReminderNotification{title_lead + " · " + city_name_, std::move(body)});
  }

  void sound(const char* name) {
    // Quiet drops only sounds; notifications are still given.
    if (!quiet_) actions_.emplace_back(ReminderSound{name});
  }

  const Settings& settings_;
  const std::string& city_name_;
  const std::int64_t now_;
  const bool quiet_;
  NotifiedSet& notified_;
  std::vector<ReminderAction> actions_;
};

}  // namespace

std::size_t NotifiedKeyHash::operator()(const NotifiedKey& key) const {
  const std::size_t h = std::hash<std::string>{}(key.prayer);
  const std::size_t k = std::hash<std::string>{}(key.kind);
  const std::size_t a = std::hash<std::int64_t>{}(key.at);
  return (h * 31 + k) * 31 + a;
}

bool is_quiet_state(shell::UserNotificationState state) {
  return std::find(QUIET_STATES.begin(), QUIET_STATES.end(), state) != QUIET_STATES.end();
}

std::vector<ReminderAction> reminder_pass(const Settings& settings, std::int64_t now, bool quiet,
                                          std::vector<PrayerInstant> instants,
                                          NotifiedSet& notified) {
  if (!settings.city) return {};
  // A stable sort keeps equal instants in gathered order, so the actions come out in time order.
  std::stable_sort(instants.begin(), instants.end(),
                   [](const PrayerInstant& a, const PrayerInstant& b) { return a.at < b.at; });
  Pass pass(settings, now, quiet, notified);
  for (const PrayerInstant& instant : instants) pass.check(instant);
  std::erase_if(notified, [now](const NotifiedKey& key) {
    const auto age = difference(now, key.at);
    // Keys are forgotten 172800 s (48 h) after their instant. When now - at overflows, a key far
    // in the past (at < 0) is dropped and one far in the future is kept.
    return !age ? key.at < 0 : *age >= FORGET_AFTER;
  });
  return pass.take_actions();
}

}  // namespace peloryn
