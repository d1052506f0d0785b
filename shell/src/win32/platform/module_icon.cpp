// The icon is drawn by the system into a 32-bit bitmap at the asked size;
// its pixels are read back top-down as BGRA and turned into RGBA.

#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "system_state.h"

namespace peloryn::shell::win32 {

namespace {

constexpr int FALLBACK_ICON_SIZE = 32;

struct IconDestroyer {
  void operator()(HICON icon) const { DestroyIcon(icon); }
};
struct ObjectDeleter {
  void operator()(HGDIOBJ object) const { DeleteObject(object); }
};
using UniqueBitmap = std::unique_ptr<std::remove_pointer_t<HBITMAP>, ObjectDeleter>;

struct ScreenDc {
  ScreenDc() : dc(GetDC(nullptr)) {}
  ~ScreenDc() {
    if (dc) ReleaseDC(nullptr, dc);
  }
  ScreenDc(const ScreenDc&) = delete;
  ScreenDc& operator=(const ScreenDc&) = delete;
  HDC dc;
};

int system_icon_size(int metric) {
  const int size = GetSystemMetrics(metric);
  return size < 1 ? FALLBACK_ICON_SIZE : size;
}

// Top-down 32-bit pixels of a bitmap, BGRA; none when it can't be read.
std::optional<std::vector<std::uint8_t>> read_pixels(HBITMAP bitmap, int width, int height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
  const ScreenDc screen;
  if (!screen.dc) return std::nullopt;
  if (GetDIBits(screen.dc, bitmap, 0, static_cast<UINT>(height), pixels.data(), &info,
                DIB_RGB_COLORS) != height) {
    return std::nullopt;
  }
  return pixels;
}

bool has_alpha(const std::vector<std::uint8_t>& bgra) {
  for (std::size_t i = 3; i < bgra.size(); i += 4) {
    if (bgra[i] != 0) return true;
  }
  return false;
}

// An icon without an alpha channel takes its transparency from the mask,
// where a set bit is transparent.
void apply_mask(std::vector<std::uint8_t>& bgra, const std::vector<std::uint8_t>& mask) {
  for (std::size_t i = 3; i < bgra.size(); i += 4) {
    bgra[i] = mask[i - 3] != 0 ? 0 : 0xFF;
  }
}

}  // namespace

std::optional<Icon> module_window_icon() {
  const int width = system_icon_size(SM_CXICON);
  const int height = system_icon_size(SM_CYICON);
  const std::unique_ptr<std::remove_pointer_t<HICON>, IconDestroyer> icon(static_cast<HICON>(
      LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(DEFAULT_ICON_RESOURCE), IMAGE_ICON,
                 width, height, LR_DEFAULTCOLOR)));
  if (!icon) return std::nullopt;
  ICONINFO parts{};
  if (!GetIconInfo(icon.get(), &parts)) return std::nullopt;
  const UniqueBitmap color(parts.hbmColor);
  const UniqueBitmap mask(parts.hbmMask);
  if (!color) return std::nullopt;
  auto pixels = read_pixels(color.get(), width, height);
  if (!pixels) return std::nullopt;
  if (!has_alpha(*pixels) && mask) {
    const auto mask_pixels = read_pixels(mask.get(), width, height);
    if (mask_pixels) apply_mask(*pixels, *mask_pixels);
  }
  for (std::size_t i = 0; i < pixels->size(); i += 4) std::swap((*pixels)[i], (*pixels)[i + 2]);
  return Icon{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
              std::move(*pixels)};
}

}  // namespace peloryn::shell::win32
