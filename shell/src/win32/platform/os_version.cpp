#include <windows.h>

#include "system_state.h"

// ntdll exports it; no header of the toolchain declares it outside the
// driver kit.
extern "C" NTSYSAPI LONG NTAPI RtlGetVersion(OSVERSIONINFOEXW* info);

namespace peloryn::shell::win32 {

std::uint32_t windows_build_number() {
  OSVERSIONINFOEXW info{};
  info.dwOSVersionInfoSize = sizeof info;
  if (RtlGetVersion(&info) != 0) return 0;
  return info.dwBuildNumber;
}

}  // namespace peloryn::shell::win32
