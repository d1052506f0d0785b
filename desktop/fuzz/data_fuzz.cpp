// Arbitrary bytes as the service's answer and as a cache file: the shared
// reader never throws, whatever it reads writes back and reads again as the
// same value, the month and city-index checks hold on any value, and a
// cache file reads exactly as the same bytes do as an answer.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "peloryn/json_reader.h"
#include "service_client/service_client.h"

namespace {

void require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "data fuzz: %s\n", what);
  std::abort();
}

// One folder per fuzzing process, reused by every input.
const std::filesystem::path& scratch_folder() {
  static const std::filesystem::path folder = [] {
    auto path = std::filesystem::temp_directory_path() /
                ("peloryn-data-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
    return path;
  }();
  return folder;
}

void check_cache_reader(std::string_view text, const peloryn::Result<nlohmann::json>& as_answer) {
  const auto path = scratch_folder() / "times_x_sunni_default_default_en_2025-03.json";
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(text.data(), static_cast<std::streamsize>(text.size()));
  const auto cached = peloryn::read_cache_file(path);
  require(cached.has_value() == as_answer.ok(), "a cache file reads unlike the same answer");
  if (cached) require(cached->first == as_answer.value(), "a cache file gives another value");

  if (!as_answer) return;
  peloryn::write_cache_file(path, as_answer.value());
  const auto rewritten = peloryn::read_cache_file(path);
  require(rewritten && rewritten->first == as_answer.value(),
          "a written cache file reads back otherwise");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto value = peloryn::read_json(text);
  if (value) {
    (void)peloryn::is_month_document(value.value(), "2025-03");
    (void)peloryn::is_city_index_text(value.value().dump());
    const auto again = peloryn::read_json(value.value().dump());
    require(again && again.value() == value.value(), "a value does not read back");
  }
  check_cache_reader(text, value);
  return 0;
}
