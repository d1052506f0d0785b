// What serving an asset costs: one lookup (find + full Brotli decode into a
// new buffer) of a script and of the chime, beside a plain copy of the same
// decoded bytes. Prints how many copies one lookup is worth.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "config/assets.h"

namespace {

void lookup(benchmark::State& state, const char* key) {
  const auto size = peloryn::lookup_asset(key)->bytes.size();
  for (auto _ : state) {
    auto asset = peloryn::lookup_asset(key);
    benchmark::DoNotOptimize(asset);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

void copy(benchmark::State& state, const char* key) {
  const auto source = peloryn::lookup_asset(key)->bytes;
  std::vector<std::uint8_t> target(source.size());
  for (auto _ : state) {
    std::memcpy(target.data(), source.data(), source.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.size()));
}

BENCHMARK_CAPTURE(lookup, core_js, "/js/core.js");
BENCHMARK_CAPTURE(copy, core_js, "/js/core.js");
BENCHMARK_CAPTURE(lookup, chime_wav, "/sounds/chime.wav");
BENCHMARK_CAPTURE(copy, chime_wav, "/sounds/chime.wav");

// Keeps each run's time per iteration so that the ratios can be printed.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs) {
      if (run.run_type == Run::RT_Iteration)
        times_[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
  }

  void print_ratio(const std::string& name) const {
    const auto l = times_.find("lookup/" + name);
    const auto c = times_.find("copy/" + name);
    if (l == times_.end() || c == times_.end() || c->second <= 0) return;
    std::printf("%s: one lookup costs %.1f plain copies of its decoded bytes\n", name.c_str(),
                l->second / c->second);
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print_ratio("core_js");
  reporter.print_ratio("chime_wav");
  benchmark::Shutdown();
  return 0;
}
