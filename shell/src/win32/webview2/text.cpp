/*
 * Converts between UTF-8 and UTF-16 with the Windows conversion functions, and moves strings into
 * and out of COM task memory, the allocator the engine uses for strings it hands across.
 */
#include "text.h"

#include <objbase.h>

#include <cstring>

namespace peloryn::shell::win32::wv2 {

std::wstring wide(std::string_view text) {
  // Empty input returns early, since a zero-length conversion reports failure as 0.
  if (text.empty()) return {};
  // The first call, without a buffer, returns the needed length; the second fills exactly that
  // many characters. The length is explicit, so no terminator is added.
  const int length =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), length);
  return out;
}

std::string utf8(std::wstring_view text) {
  if (text.empty()) return {};
  const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), length,
                      nullptr, nullptr);
  return out;
}

LPWSTR co_task_copy(std::wstring_view text) {
  // One extra wchar_t for the terminator: a three-character text takes 8 bytes.
  const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
  // Null on allocation failure, for the caller to handle.
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, text.data(), text.size() * sizeof(wchar_t));
  copy[text.size()] = L'\0';
  return copy;
}

std::wstring take_co_task_string(LPWSTR text) {
  if (text == nullptr) return {};
  // Copied before freeing, so the result never refers to freed memory.
  std::wstring copy(text);
  CoTaskMemFree(text);
  return copy;
}

}  // namespace peloryn::shell::win32::wv2
