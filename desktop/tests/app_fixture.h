#pragma once
// The program on the headless backend: its own command dispatcher and setup
// step, per-user folders in a temporary folder, the service client pointed
// at a real HTTP server on 127.0.0.1 and "now" pinned.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/setup.h"
#include "app/startup.h"
#include "app_state/app_state.h"
#include "commands/commands.h"
#include "config/app_config.h"
#include "month_documents.h"
#include "peloryn/shell/headless.h"
#include "service_client/service_client.h"
#include "temp_folder.h"
#include "test_http_server.h"

namespace peloryn::testing {

inline std::chrono::system_clock::time_point utc(int y, unsigned m, unsigned d, int hour = 12) {
  return std::chrono::sys_days{std::chrono::year{y} / m / d} + std::chrono::hours(hour);
}

inline void write_text(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

inline Settings with_city(std::string slug, std::string lang = "en", std::string school = "sunni") {
  Settings settings = default_settings();
  settings.city = City{std::move(slug), "Test City", "", "", "Europe/London"};
  settings.lang = std::move(lang);
  settings.school = std::move(school);
  return normalize_settings(std::move(settings));
}

inline shell::Monitor monitor(std::string name, shell::Rect area, double scale = 1.0) {
  return {std::move(name), area, scale};
}

// One application over a temporary folder. The application itself is built
// by `make_app`, so that a test can set monitors and the clock first.
class AppFixture {
 public:
  AppFixture() {
    paths_.config_dir = folder_.path() / "config" / IDENTIFIER;
    paths_.local_data_dir = folder_.path() / "local" / IDENTIFIER;
    paths_.log_dir = *paths_.local_data_dir / "logs";
  }

  // The application with the program's own handlers and the configured
  // widget window; `run_setup` false creates the windows only and manages
  // an AppState with `settings`.
  shell::HeadlessApp& make_app(std::vector<shell::Monitor> monitors, bool run_setup,
                               Settings settings = default_settings()) {
    shell::HeadlessOptions options;
    options.paths = paths_;
    options.monitors = std::move(monitors);
    options.autostart_enabled = autostart_enabled_;
    shell::AppContext context = build_app_context();
    if (adjust_context) adjust_context(context);
    // Registered as the start-up registers them, so every facility is there.
    shell::Builder builder(std::make_unique<shell::HeadlessBackend>(std::move(options)));
    register_app(builder, dispatch_command,
                 run_setup ? shell::SetupHook(setup_app) : shell::SetupHook());
    auto built = builder.build(std::move(context));
    EXPECT_TRUE(built.ok());
    // The headless backend builds a HeadlessApp; the test keeps it as one.
    app_.reset(static_cast<shell::HeadlessApp*>(built.value().release()));
    app_->manage(std::make_shared<ServiceEnv>(service_env_template()));
    if (!run_setup) {
      app_->manage(std::make_shared<AppState>(normalize_settings(std::move(settings))));
    }
    return *app_;
  }

  ServiceEnv service_env_template() {
    ServiceEnv env;
    env.base_url = server_.base_url();
    env.timeout = service_timeout;
    env.now = [now = now_] {
      return std::chrono::system_clock::time_point(std::chrono::seconds(now->load()));
    };
    return env;
  }

  void set_now(std::chrono::system_clock::time_point when) {
    now_->store(std::chrono::duration_cast<std::chrono::seconds>(when.time_since_epoch()).count());
  }

  std::filesystem::path settings_file() const { return *paths_.config_dir / "settings.json"; }
  std::filesystem::path cache_folder() const { return *paths_.local_data_dir / "cache"; }
  std::filesystem::path month_file(const Settings& settings, std::string_view month) const {
    return cache_folder() / ("times_" + *cache_key(settings) + "_" + std::string(month) + ".json");
  }
  std::chrono::system_clock::time_point now() const {
    return std::chrono::system_clock::time_point(std::chrono::seconds(now_->load()));
  }
  // A cached month written `age` before the pinned now (stale by default).
  void seed_month(const Settings& settings, std::string_view month, std::string_view marker,
                  std::chrono::seconds age = std::chrono::hours(7)) {
    seed_file(month_file(settings, month), month_document(month, marker).dump(), age);
  }
  void seed_file(const std::filesystem::path& path, const std::string& text,
                 std::chrono::seconds age = std::chrono::hours(7)) {
    write_text(path, text);
    std::filesystem::last_write_time(path, std::chrono::file_clock::from_sys(now() - age));
  }
  // Each month of a few around the pinned now answers its own document.
  void serve_times(std::string_view marker) {
    for (std::int32_t offset = -3; offset <= 3; ++offset) {
      const std::string month = month_string(offset, now());
      server_.answer("/api/times?month=" + month, {200, month_document(month, marker).dump()});
    }
  }
  std::vector<std::string> times_requests_months() const {
    std::vector<std::string> months;
    for (const auto& request : server_.requests()) {
      if (request.path == "/api/times") months.push_back(request.params.find("month")->second);
    }
    return months;
  }

  AppState& state() { return *app_->state<AppState>(); }
  shell::HeadlessApp& app() { return *app_; }
  std::shared_ptr<shell::HeadlessWindow> widget() { return app_->headless_window("widget"); }

  // The application outlives the test when threads of its own (the
  // reminder thread, a saver) may still hold it.
  void keep_app_for_the_process() {
    static std::vector<std::unique_ptr<shell::HeadlessApp>>* kept =
        std::make_unique<std::vector<std::unique_ptr<shell::HeadlessApp>>>().release();
    kept->push_back(std::move(app_));
  }

  TempFolder folder_;
  TestHttpServer server_;
  shell::AppPaths paths_;
  bool autostart_enabled_ = false;
  // The client's deadline in the applications made from now on.
  std::chrono::milliseconds service_timeout = std::chrono::seconds(30);
  std::function<void(shell::AppContext&)> adjust_context;
  std::shared_ptr<std::atomic<long long>> now_ = std::make_shared<std::atomic<long long>>(
      std::chrono::duration_cast<std::chrono::seconds>(utc(2025, 3, 10).time_since_epoch())
          .count());
  std::unique_ptr<shell::HeadlessApp> app_;
};

}  // namespace peloryn::testing
