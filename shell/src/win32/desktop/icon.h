#pragma once
// Icons of the program's RGBA pictures.

#include <filesystem>
#include <memory>
#include <type_traits>

#include <windows.h>

#include "peloryn/result.h"
#include "peloryn/shell/types.h"

namespace peloryn::shell::win32 {

struct IconDeleter {
  void operator()(HICON icon) const { DestroyIcon(icon); }
};
using IconHandle = std::unique_ptr<std::remove_pointer_t<HICON>, IconDeleter>;

// A 32-bit icon with the picture's alpha; null for a picture whose pixel
// count does not match its size, or when the system refuses.
IconHandle make_icon(const Icon& picture);

// Writes the picture as an icon file (one 32-bit image), for the system
// parts that take a picture by path.
Status write_icon_file(const Icon& picture, const std::filesystem::path& path);

}  // namespace peloryn::shell::win32
