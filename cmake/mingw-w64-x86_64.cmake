# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (GCC 12).
#
# The -posix flavour is named on purpose: the unsuffixed compilers point at
# the -win32 flavour, whose libstdc++ has no std::thread, std::mutex or
# std::condition_variable. Everything is linked statically, so that the
# programs import nothing but system DLLs.
#
# PELORYN_WINDOWS_PREFIX (cache variable or environment variable) names the
# folder that holds the libraries built for Windows (curl, brotli,
# GoogleTest, the nlohmann headers); it is searched before the compiler's own
# root and nothing of the host's /usr is ever found.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(PELORYN_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${PELORYN_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PELORYN_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${PELORYN_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${PELORYN_MINGW_TRIPLE}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${PELORYN_MINGW_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "")

if(NOT PELORYN_WINDOWS_PREFIX AND DEFINED ENV{PELORYN_WINDOWS_PREFIX})
  set(PELORYN_WINDOWS_PREFIX "$ENV{PELORYN_WINDOWS_PREFIX}")
endif()
# try_compile projects read this file again: hand the prefix on to them.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES PELORYN_WINDOWS_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${PELORYN_MINGW_TRIPLE})
if(PELORYN_WINDOWS_PREFIX)
  list(PREPEND CMAKE_FIND_ROOT_PATH ${PELORYN_WINDOWS_PREFIX})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads the .pc files of the Windows libraries only.
if(PELORYN_WINDOWS_PREFIX)
  set(ENV{PKG_CONFIG_LIBDIR} "${PELORYN_WINDOWS_PREFIX}/lib/pkgconfig")
  set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
  set(ENV{PKG_CONFIG_PATH} "")
endif()

# Static archives only: an import library such as libz.dll.a would make the
# program need a DLL beside it.
set(ZLIB_USE_STATIC_LIBS ON)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
# The wide forms of the Win32 calls; the program itself adds -municode for
# its wWinMain, the tests keep GoogleTest's main.
set(CMAKE_C_FLAGS_INIT "-DUNICODE -D_UNICODE")
set(CMAKE_CXX_FLAGS_INIT "-DUNICODE -D_UNICODE")

# ctest and gtest_discover_tests run the programs through wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
