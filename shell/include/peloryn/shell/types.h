#pragma once
// Plain values shared by the shell interface and its backends.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace peloryn::shell {

// Desktop coordinates in physical pixels.
struct PhysicalPosition {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const PhysicalPosition&, const PhysicalPosition&) = default;
};

// Sizes as pages and window definitions give them, in logical pixels.
struct LogicalSize {
  double width = 0;
  double height = 0;
  friend bool operator==(const LogicalSize&, const LogicalSize&) = default;
};

// A rectangle of the desktop in physical pixels.
struct Rect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

struct Monitor {
  std::string name;
  Rect work_area;  // the monitor without its panels and taskbars
  double scale_factor = 1.0;
};

// RGBA pixels, row by row, 4 bytes a pixel.
struct Icon {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
};

// The application's own per-user folders; each is absent when it can't be
// resolved on this system.
struct AppPaths {
  std::optional<std::filesystem::path> config_dir;      // roaming: settings.json
  std::optional<std::filesystem::path> local_data_dir;  // local: cache/
  std::optional<std::filesystem::path> log_dir;         // local: logs/
};

}  // namespace peloryn::shell
