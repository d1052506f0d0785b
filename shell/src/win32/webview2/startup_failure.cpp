/*
 * Reports a fatal start-up error on standard error and, unless the automation variable holds a
 * non-empty value, in a modal message box.
 */
#include "startup_failure.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "text.h"

namespace peloryn::shell::win32::wv2 {

bool shows_message_boxes() {
  const char* automation = std::getenv("PELORYN_AUTOMATION");
  // A variable that is set but empty still lets boxes show.
  return automation == nullptr || *automation == '\0';
}

void report_startup_failure(std::string_view title, const std::string& message) {
  std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(title.size()), title.data(), message.c_str());
  // Flushed before the box blocks, so the text is out even if the process ends while the box is
  // open.
  std::fflush(stderr);
  if (!shows_message_boxes()) return;
  const std::wstring caption = wide(title);
  const std::wstring text = wide(message);
  MessageBoxW(nullptr, text.c_str(), caption.c_str(), MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

}  // namespace peloryn::shell::win32::wv2
