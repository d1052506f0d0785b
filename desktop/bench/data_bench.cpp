// load_times answered from a fresh cache file of a 31-day month, beside a
// plain read and parse of the same file: the cache-hit path should cost
// little more than the parse it cannot avoid.

#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <vector>

#include "service_client/service_client.h"

namespace {

using peloryn::Age;

nlohmann::json month_document() {
  nlohmann::json days = nlohmann::json::array();
  const std::int64_t first = 1740787200;  // 2025-03-01T00:00:00Z
  for (int day = 1; day <= 31; ++day) {
    const std::int64_t base = first + (day - 1) * 86400;
    char date[16];
    std::snprintf(date, sizeof date, "2025-03-%02d", day);
    nlohmann::json events = nlohmann::json::array();
    if (day % 10 == 1) {
      events.push_back({{"name", "Laylat al-Qadr"},
                        {"about", "The night of power, sought in the last ten nights."},
                        {"major", true}});
    }
    days.push_back({{"date", date},
                    {"times",
                     {{"fajr", base + 17940 + day * 60},
                      {"sunrise", base + 22380 + day * 55},
                      {"dhuhr", base + 43620 + day * 5},
                      {"asr", base + 56100 - day * 20},
                      {"maghrib", base + 64800 - day * 45},
                      {"isha", base + 69300 - day * 50}}},
                    {"asrAlt", base + 59700 - day * 20},
                    {"hijri", {{"d", day}, {"month", "Ramadan"}, {"y", 1446}}},
                    {"events", events}});
  }
  return {{"v", 1},
          {"month", "2025-03"},
          {"generated", first - 86400},
          {"city",
           {{"slug", "pakistan/lahore"},
            {"name", "Lahore"},
            {"region", "Punjab"},
            {"countryName", "Pakistan"},
            {"tz", "Asia/Karachi"}}},
          {"calc",
           {{"methodLabel", "University of Islamic Sciences, Karachi"},
            {"asrLabel", "Hanafi"},
            {"asr", "hanafi"},
            {"jafariaOffered", true},
            {"defaultMethod", "Karachi"},
            {"defaultAsr", "hanafi"}}},
          {"qibla", {{"bearing", 255.7}}},
          {"days", days}};
}

// One temporary folder with one fresh month file for the whole run.
struct CachedMonth {
  CachedMonth() {
    std::random_device random;
    root = std::filesystem::temp_directory_path() /
           ("peloryn-bench-" + std::to_string(random()) + std::to_string(random()));
    env.local_data_dir = root / "com.peloryn.desktop";
    env.base_url = "http://127.0.0.1:9";  // a miss would fail loudly, not fetch
    settings.city =
        peloryn::City{"pakistan/lahore", "Lahore", "Punjab", "Pakistan", "Asia/Karachi"};
    settings.asr = "hanafi";
    path = *peloryn::times_cache_path(env, settings, "2025-03");
    peloryn::write_cache_file(path, month_document());
  }
  ~CachedMonth() {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
  std::filesystem::path root;
  peloryn::ServiceEnv env;
  peloryn::Settings settings;
  std::filesystem::path path;
};

const CachedMonth& cached_month() {
  static const CachedMonth month;
  return month;
}

// False when load_times missed or failed.
bool hit_once(const CachedMonth& month) {
  auto document = peloryn::load_times(Age{43200, 0}, month.env, month.settings, "2025-03");
  benchmark::DoNotOptimize(document);
  return static_cast<bool>(document);
}

void read_and_parse_once(const CachedMonth& month) {
  std::ifstream in(month.path, std::ios::binary);
  std::string text(std::filesystem::file_size(month.path), '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  auto document = nlohmann::json::parse(text);
  benchmark::DoNotOptimize(document);
}

void load_times_cache_hit(benchmark::State& state) {
  const auto& month = cached_month();
  for (auto _ : state) {
    auto document = peloryn::load_times(Age{43200, 0}, month.env, month.settings, "2025-03");
    if (!document) {
      state.SkipWithError(document.error().c_str());
      break;
    }
    benchmark::DoNotOptimize(document);
  }
}

void plain_read_and_parse(benchmark::State& state) {
  const auto& month = cached_month();
  for (auto _ : state) read_and_parse_once(month);
}

// This thread's CPU time in microseconds: time spent waiting for a core on a
// busy machine counts for neither side of a pair.
double thread_cpu_us() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

// The mean CPU time of one call over a round of calls.
template <typename Call>
double round_us(Call call) {
  constexpr int kCalls = 8;
  const double start = thread_cpu_us();
  for (int i = 0; i < kCalls; ++i) call();
  return (thread_cpu_us() - start) / kCalls;
}

// The gate's figure (scripts/test.d/60-bench.sh): each iteration times a
// round of cache hits and a round of plain reads and parses back to back,
// the one that goes first alternating, and keeps their ratio, so that both
// sides of a ratio met the same machine. Reported: the median ratio and the
// lower end of its 99% confidence interval (order statistics of the pair
// ratios), which is what the gate holds against its limit, so that only a
// ratio beyond the noise of this run fails it; and the median times of a call.
void cache_hit_against_plain(benchmark::State& state) {
  const auto& month = cached_month();
  std::vector<double> ratios;
  std::vector<double> hits;
  std::vector<double> plains;
  bool missed = false;
  const auto hit_round = [&] { return round_us([&] { missed |= !hit_once(month); }); };
  const auto plain_round = [&] { return round_us([&] { read_and_parse_once(month); }); };
  for (auto _ : state) {
    double hit = 0;
    double plain = 0;
    if (ratios.size() % 2 == 0) {
      hit = hit_round();
      plain = plain_round();
    } else {
      plain = plain_round();
      hit = hit_round();
    }
    if (missed) {
      state.SkipWithError("load_times did not answer from its cache");
      return;
    }
    ratios.push_back(hit / plain);
    hits.push_back(hit);
    plains.push_back(plain);
  }
  const auto at = [](std::vector<double>& values, std::size_t rank) {
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(rank),
                     values.end());
    return values[rank];
  };
  const std::size_t n = ratios.size();
  const auto spread = static_cast<std::size_t>(std::ceil(2.576 * std::sqrt(n) / 2));
  state.counters["ratio"] = at(ratios, n / 2);
  state.counters["ratio_low"] = at(ratios, n / 2 > spread ? n / 2 - spread : 0);
  state.counters["hit_us"] = at(hits, n / 2);
  state.counters["plain_us"] = at(plains, n / 2);
}

BENCHMARK(load_times_cache_hit)->Unit(benchmark::kMicrosecond);
BENCHMARK(plain_read_and_parse)->Unit(benchmark::kMicrosecond);
BENCHMARK(cache_hit_against_plain)->Iterations(301)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
