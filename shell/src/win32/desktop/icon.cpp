/*
 * Turns an RGBA picture, rows top to bottom, either into a live icon handle built from a colour
 * section and an empty mask, or into the bytes of a one-image icon file written to disk. Both
 * paths first check the picture with well_formed, and both reorder each pixel to BGRA.
 */
#include "desktop/icon.h"

#include <cstdint>
#include <fstream>
#include <system_error>
#include <vector>

namespace peloryn::shell::win32 {

namespace {

struct BitmapDeleter {
  void operator()(HBITMAP bitmap) const { DeleteObject(bitmap); }
};
using BitmapHandle = std::unique_ptr<std::remove_pointer_t<HBITMAP>, BitmapDeleter>;

// Four bytes per pixel: a 2 by 3 picture needs exactly 24.
bool well_formed(const Icon& picture) {
  return picture.width > 0 && picture.height > 0 &&
         picture.rgba.size() == static_cast<std::size_t>(picture.width) * picture.height * 4;
}

// A top-down 32-bit section holding the picture as BGRA.
BitmapHandle colour_bitmap(const Icon& picture) {
  BITMAPV5HEADER header{};
  header.bV5Size = sizeof header;
  header.bV5Width = static_cast<LONG>(picture.width);
  // A negative height makes the section top-down, so row 0 of rgba is the top row.
  header.bV5Height = -static_cast<LONG>(picture.height);
  header.bV5Planes = 1;
  header.bV5BitCount = 32;
  header.bV5Compression = BI_BITFIELDS;
  header.bV5RedMask = 0x00FF0000;
  header.bV5GreenMask = 0x0000FF00;
  header.bV5BlueMask = 0x000000FF;
  header.bV5AlphaMask = 0xFF000000;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  BitmapHandle bitmap(CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header),
                                       DIB_RGB_COLORS, &bits, nullptr, 0));
  ReleaseDC(nullptr, screen);
  // A section or bits that fail give null, which make_icon treats as failure.
  if (!bitmap || bits == nullptr) return nullptr;
  auto* out = static_cast<std::uint8_t*>(bits);
  const std::size_t pixels = static_cast<std::size_t>(picture.width) * picture.height;
  for (std::size_t i = 0; i < pixels; ++i) {
    const std::uint8_t* in = &picture.rgba[i * 4];
    // RGBA in, BGRA out: red and blue swap, green and alpha stay.
    out[i * 4 + 0] = in[2];
    out[i * 4 + 1] = in[1];
    out[i * 4 + 2] = in[0];
    out[i * 4 + 3] = in[3];
  }
  return bitmap;
}

}  // namespace

IconHandle make_icon(const Icon& picture) {
  if (!well_formed(picture)) return nullptr;
  BitmapHandle colour = colour_bitmap(picture);
  // The alpha channel decides; the mask only has to exist (all shown; its
  // rows are word-aligned).
  const std::size_t row = ((picture.width + 15) / 16) * 2;
  // Row bytes round the width up to 16-bit words: width 20 gives ((20 + 15) / 16) * 2 = 4 bytes;
  // zero bits leave every pixel shown.
  const std::vector<std::uint8_t> clear(row * picture.height, 0);
  BitmapHandle mask(CreateBitmap(static_cast<int>(picture.width), static_cast<int>(picture.height),
                                 1, 1, clear.data()));
  // Checked after both are made; a handle that did get made is deleted by its owner on return.
  if (!colour || !mask) return nullptr;
  ICONINFO info{};
  info.fIcon = TRUE;
  info.hbmColor = colour.get();
  info.hbmMask = mask.get();
  // CreateIconIndirect makes its own copies of the bitmaps, so both handles can go when this
  // returns.
  return IconHandle(CreateIconIndirect(&info));
}

namespace {

template <class T>
void put(std::string& out, T value) {
  // Little-endian, lowest byte first: put<std::uint16_t>(out, 32) appends 0x20 then 0x00.
  for (std::size_t i = 0; i < sizeof(T); ++i)
    out += static_cast<char>((static_cast<std::uint64_t>(value) >> (8 * i)) & 0xFF);
}

// ICONDIR, one ICONDIRENTRY, then the image: a bottom-up BGRA bitmap of
// twice the height (the colour rows, then the all-shown mask rows).
std::string icon_file_bytes(const Icon& picture) {
  const std::uint32_t width = picture.width;
  const std::uint32_t height = picture.height;
  // The file's mask rows round up to 32-bit words: width 16 gives ((16 + 31) / 32) * 4 = 4 bytes.
  const std::uint32_t mask_row = ((width + 31) / 32) * 4;
  // A 40-byte header, the pixels, then the mask: for 16 by 16, 40 + 1024 + 64 = 1128.
  const std::uint32_t image_size = 40 + width * height * 4 + mask_row * height;
  std::string out;
  put<std::uint16_t>(out, 0);
  put<std::uint16_t>(out, 1);  // an icon
  put<std::uint16_t>(out, 1);  // one image
  // The entry has one byte per side; 256 and more are written as 0.
  put<std::uint8_t>(out, width >= 256 ? 0 : width);
  put<std::uint8_t>(out, height >= 256 ? 0 : height);
  put<std::uint8_t>(out, 0);
  put<std::uint8_t>(out, 0);
  put<std::uint16_t>(out, 1);
  put<std::uint16_t>(out, 32);
  put<std::uint32_t>(out, image_size);
  // The image starts after the 6-byte directory and its one 16-byte entry.
  put<std::uint32_t>(out, 6 + 16);
  put<std::uint32_t>(out, 40);
  put<std::int32_t>(out, static_cast<std::int32_t>(width));
  // The bitmap header counts the colour rows and the mask rows together, hence twice the height.
  put<std::int32_t>(out, static_cast<std::int32_t>(height * 2));
  put<std::uint16_t>(out, 1);
  put<std::uint16_t>(out, 32);
  for (int i = 0; i < 6; ++i) put<std::uint32_t>(out, 0);  // compression ... colours important
  // Counts down from height - 1 to 0, so the bottom row is written first.
  for (std::uint32_t row = height; row-- > 0;) {
    for (std::uint32_t column = 0; column < width; ++column) {
      const std::uint8_t* in = &picture.rgba[(static_cast<std::size_t>(row) * width + column) * 4];
      out += static_cast<char>(in[2]);
      out += static_cast<char>(in[1]);
      out += static_cast<char>(in[0]);
      out += static_cast<char>(in[3]);
    }
  }
  out.append(static_cast<std::size_t>(mask_row) * height, '\0');
  return out;
}

}  // namespace

Status write_icon_file(const Icon& picture, const std::filesystem::path& path) {
  if (!well_formed(picture)) return Error{"the icon has no valid picture"};
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  if (error) return Error{"cannot create " + path.parent_path().string() + ": " + error.message()};
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  const std::string bytes = icon_file_bytes(picture);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A file that failed to open leaves the stream failed, so this one check also reports that.
  if (!file.flush()) return Error{"cannot write " + path.string()};
  return {};
}

}  // namespace peloryn::shell::win32
