#!/usr/bin/env bash
# build-deps.sh BUILD: the libraries that Debian does not ship for Windows,
# cross-built (static, 64-bit) once per machine:
#   - libcurl (TLS through Schannel, zlib) and brotli, from Debian's own
#     source packages at the versions the native build uses (libcurl with
#     its own makefile, brotli with CMake);
#   - GoogleTest and GoogleMock from Debian's /usr/src/googletest;
#   - the nlohmann-json headers as they are (they are platform-neutral).
# They go to a cache outside the clone (PELORYN_CACHE_DIR, by default
# peloryn/ in the user's cache folder), in a folder named by a key of
# everything the result depends on: the libraries' versions, the cross
# compiler's and this script's. BUILD/deps/prefix links to that folder, so a
# new clone or an emptied build folder reuses it, and a change of any input
# builds a new one beside it.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$1
toolchain="$root/cmake/mingw-w64-x86_64.cmake"
jobs=${PELORYN_JOBS:-$(nproc)}
cache_root=${PELORYN_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/peloryn}/windows-deps

source_version() {
  dpkg-query -W -f='${source:Version}' "$1"
}

# build_failed NAME LOG: shows the end of a library's build log and fails.
build_failed() {
  tail -40 "$2" >&2
  echo "building $1 for Windows failed: $2" >&2
  return 1
}

cross_cmake() {
  local name=$1 source=$2
  local log="$deps/build-$name.log"
  shift 2
  cmake -S "$source" -B "$deps/build/$name" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DPELORYN_WINDOWS_PREFIX="$prefix" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DBUILD_SHARED_LIBS=OFF "$@" >"$log" 2>&1 &&
    cmake --build "$deps/build/$name" -j"$jobs" >>"$log" 2>&1 &&
    cmake --install "$deps/build/$name" >>"$log" 2>&1 || build_failed "$name" "$log"
}

nlohmann() {
  # The headers only, never the rest of the host's /usr/include.
  ln -sfn /usr/include/nlohmann "$prefix/include/nlohmann"
  mkdir -p "$prefix/share/cmake"
  rm -rf "$prefix/share/cmake/nlohmann_json"
  cp -r /usr/share/cmake/nlohmann_json "$prefix/share/cmake/nlohmann_json"
}

googletest() {
  local version
  version=$(dpkg-query -W -f='${Version}' googletest)
  echo "building GoogleTest $version for Windows" >&2
  cross_cmake googletest /usr/src/googletest -DINSTALL_GTEST=ON -DBUILD_GMOCK=ON
}

brotli() {
  local version source
  version=$(source_version libbrotli-dev)
  echo "building brotli $version for Windows" >&2
  source=$(bash "$root/scripts/windows/debian-source.sh" "$deps/src" brotli "$version")
  cross_cmake brotli "$source" -DBROTLI_DISABLE_TESTS=ON
  # brotli always builds shared and static forms and names the static ones
  # *-static; keep only those, under the names the .pc files link.
  local lib
  for lib in brotlicommon brotlidec brotlienc; do
    mv -f "$prefix/lib/lib$lib-static.a" "$prefix/lib/lib$lib.a"
    rm -f "$prefix/lib/lib$lib.dll.a" "$prefix/bin/lib$lib.dll"
  done
  # A static link needs the common part as well.
  sed -i 's/^Requires.private:/Requires:/' "$prefix"/lib/pkgconfig/libbrotli*.pc
}

curl() {
  local version source log="$deps/build-curl.log"
  version=$(source_version libcurl4-openssl-dev)
  echo "building libcurl $version for Windows" >&2
  source=$(bash "$root/scripts/windows/debian-source.sh" "$deps/src" curl "$version")
  # curl's own makefile for GCC toolchains (lib/Makefile.mk): its settings
  # for Windows are written down (lib/config-win32.h), so nothing is probed,
  # where its CMake build spends two minutes trying compiles one after
  # another. HTTP(S) only, TLS through the system (Schannel, with SSPI),
  # zlib for compressed answers, IPv6, the threaded resolver; nothing else
  # that could pull in a library. The makefile takes its settings from the
  # environment and adds its own to them.
  mkdir -p "$source/lib/x86_64-w64-mingw32"
  env CC=gcc-posix AR=ar CROSSPREFIX=x86_64-w64-mingw32- \
    CFG=-schannel-sspi-zlib-ipv6-unicode ZLIB_PATH=/usr/x86_64-w64-mingw32 \
    CPPFLAGS="-DHTTP_ONLY -DCURL_DISABLE_LDAP -DCURL_STATICLIB" CFLAGS="-O2" \
    make -C "$source/lib" -f Makefile.mk -j"$jobs" libcurl.a >"$log" 2>&1 ||
    build_failed libcurl "$log" || return 1
  mkdir -p "$prefix/include/curl" "$prefix/lib/cmake/CURL"
  cp "$source"/include/curl/*.h "$prefix/include/curl/"
  cp "$source/lib/libcurl.a" "$prefix/lib/"
  # What CMake's find_package(CURL) reads: the static library and what a
  # program that links it needs besides.
  cat >"$prefix/lib/cmake/CURL/CURLConfig.cmake" <<'CMAKE'
include(CMakeFindDependencyMacro)
find_dependency(ZLIB)
if(NOT TARGET CURL::libcurl)
  add_library(CURL::libcurl STATIC IMPORTED)
  get_filename_component(_curl_prefix "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)
  set_target_properties(CURL::libcurl PROPERTIES
    IMPORTED_LOCATION "${_curl_prefix}/lib/libcurl.a"
    INTERFACE_INCLUDE_DIRECTORIES "${_curl_prefix}/include"
    INTERFACE_COMPILE_DEFINITIONS CURL_STATICLIB
    INTERFACE_LINK_LIBRARIES "ZLIB::ZLIB;ws2_32;crypt32;bcrypt;advapi32;winmm")
  unset(_curl_prefix)
endif()
CMAKE
}
# What the built libraries depend on, one line each.
key_inputs() {
  dpkg-query -W -f='${Version}' nlohmann-json3-dev googletest; echo
  source_version libbrotli-dev; echo
  source_version libcurl4-openssl-dev; echo
  dpkg-query -W -f='${Version} ' g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev libz-mingw-w64-dev
  echo
  cat "$0" "$root/scripts/windows/debian-source.sh" "$toolchain"
}
key=$(key_inputs | sha256sum | cut -c1-16)
ready="$cache_root/$key"
mkdir -p "$build/deps" "$cache_root"
# The libraries' .pc and CMake files name the folder they were installed
# to, so they are built in place; a lock keeps a second run on the machine
# from building the same folder at once, and the marker, written last, tells
# a whole folder from one that a run left half-way.
exec 9>"$cache_root/$key.lock"
flock 9
if [ ! -f "$ready/.complete" ]; then
  rm -rf "$ready"
  deps=$ready
  prefix="$deps/prefix"
  mkdir -p "$prefix/include" "$prefix/lib"
  echo "building the Windows libraries into $ready" >&2
  nlohmann
  googletest
  brotli
  curl
  rm -rf "$deps/build" "$deps/src" "$deps/download"
  touch "$deps/.complete"
fi
flock -u 9
ln -sfn "$ready/prefix" "$build/deps/prefix"
