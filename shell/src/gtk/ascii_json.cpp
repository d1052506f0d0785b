#include "ascii_json.h"

#include <algorithm>
#include <cstdint>

namespace peloryn::shell::gtk {

namespace {

constexpr char HEX[] = "0123456789abcdef";

void append_escape(std::string& out, std::uint32_t unit) {
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += HEX[(unit >> shift) & 0xF];
}

// Decodes the sequence at `at` (its lead byte is beyond ASCII); answers the
// code point and moves `at` past it, or U+FFFD and one byte.
std::uint32_t decode(std::string_view text, std::size_t& at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  // Continuation bytes (0x80 to 0xBF) cannot start a sequence, so their length of 0 makes them
  // U+FFFD.
  const int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length == 0 || at + static_cast<std::size_t>(length) > text.size()) {
    ++at;
    return 0xFFFD;
  }
  // The mask keeps the lead byte's payload bits. Example: "€" is E2 82 AC. The lead gives 0xE2 &
  // 0x0F = 2, then (2<<6)|0x02 = 0x82, then (0x82<<6)|0x2C = 0x20AC.
  std::uint32_t code = lead & (0x7F >> length);
  for (int i = 1; i < length; ++i) {
    const unsigned char next = byte(at + static_cast<std::size_t>(i));
    if ((next & 0xC0) != 0x80) {
      ++at;
      return 0xFFFD;
    }
    code = (code << 6) | (next & 0x3F);
  }
  at += static_cast<std::size_t>(length);
  // Overlong forms and encoded surrogates are not rejected here; only values past U+10FFFF are
  // replaced.
  return code > 0x10FFFF ? 0xFFFD : code;
}

}  // namespace

bool is_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string ascii_json(std::string_view text) {
  std::string out;
  // Reserves about one extra byte per eight input bytes. The string grows further if more escapes
  // are needed.
  out.reserve(text.size() + text.size() / 8);
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t plain_end =
        std::min(text.size(),
                 static_cast<std::size_t>(
                     std::find_if(text.begin() + static_cast<std::ptrdiff_t>(at), text.end(),
                                  [](char c) { return static_cast<unsigned char>(c) >= 0x80; }) -
                     text.begin()));
    out.append(text, at, plain_end - at);
    at = plain_end;
    if (at == text.size()) break;
    const std::uint32_t code = decode(text, at);
    if (code >= 0x10000) {
      append_escape(out, 0xD800 + ((code - 0x10000) >> 10));
      append_escape(out, 0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
      append_escape(out, code);
    }
  }
  return out;
}

}  // namespace peloryn::shell::gtk
