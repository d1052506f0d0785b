// Arbitrary bytes into the settings readers: no crash, no sanitizer report,
// and whatever reads successfully must survive a round trip through the
// writers unchanged, with normalisation stable.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "settings_model/settings_file.h"
#include "settings_model/settings_model.h"

namespace {

// Aborts rather than returns, so the fuzzer records the input as a crash; the message names the
// property that broke.
void require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "settings fuzz: %s\n", what);
  std::abort();
}

// Each writer and reader pair must give back a record equal to the one read, without normalising
// first, so the readers must keep every field the writers emit; normalising must also be
// idempotent.
void check_round_trip(const peloryn::Settings& settings) {
  const auto compact = peloryn::settings_from_text(peloryn::settings_to_json(settings));
  require(compact.ok() && compact.value() == settings, "compact form does not read back");
  const auto pretty = peloryn::settings_from_text(peloryn::settings_to_pretty_json(settings));
  require(pretty.ok() && pretty.value() == settings, "pretty form does not read back");
  const auto value = peloryn::settings_from_value(peloryn::settings_to_value(settings));
  require(value.ok() && value.value() == settings, "value form does not read back");
  const auto once = peloryn::normalize_settings(settings);
  require(peloryn::normalize_settings(once) == once, "normalising twice changes the record");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  // Only a successful text read is round-tripped; the city reader's result is discarded and runs
  // only for crash and sanitizer checks.
  const auto from_text = peloryn::settings_from_text(text);
  if (from_text) check_round_trip(from_text.value());
  (void)peloryn::city_from_text(text);

  // The null callback and false turn off exceptions, so malformed bytes give a discarded value
  // instead of throwing, and the value reader still sees every well-formed JSON value.
  const auto value = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
  if (!value.is_discarded()) {
    const auto from_value = peloryn::settings_from_value(value);
    if (from_value) check_round_trip(from_value.value());
    (void)peloryn::city_from_value(value);
  }
  // Failures are reported through abort, never through the return value.
  return 0;
}
