#!/usr/bin/env bash
# build-deps.sh BUILD: the libraries that Debian does not ship for Windows,
# cross-built once into BUILD/deps/prefix (static, 64-bit):
#   - libcurl (TLS through Schannel, zlib) and brotli, from Debian's own
#     source packages at the versions the native build uses;
#   - GoogleTest and GoogleMock from Debian's /usr/src/googletest;
#   - the nlohmann-json headers as they are (they are platform-neutral).
# Each library leaves a stamp named after its version; a second run with the
# same versions does nothing.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$1
deps="$build/deps"
prefix="$deps/prefix"
toolchain="$root/cmake/mingw-w64-x86_64.cmake"
jobs=${PELORYN_JOBS:-$(nproc)}
mkdir -p "$prefix/include" "$prefix/lib" "$deps/stamps"

source_version() {
  dpkg-query -W -f='${source:Version}' "$1"
}

stamp_ok() { [ -f "$deps/stamps/$1" ] && [ "$(cat "$deps/stamps/$1")" = "$2" ]; }
stamp() { echo "$2" >"$deps/stamps/$1"; }

cross_cmake() {
  local name=$1 source=$2
  local log="$deps/build-$name.log"
  shift 2
  cmake -S "$source" -B "$deps/build/$name" -G "Unix Makefiles" \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DPELORYN_WINDOWS_PREFIX="$prefix" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DBUILD_SHARED_LIBS=OFF "$@" >"$log" 2>&1 &&
    cmake --build "$deps/build/$name" -j"$jobs" >>"$log" 2>&1 &&
    cmake --install "$deps/build/$name" >>"$log" 2>&1 || {
    tail -40 "$log" >&2
    echo "building $name for Windows failed: $log" >&2
    return 1
  }
}

nlohmann() {
  local version
  version=$(dpkg-query -W -f='${Version}' nlohmann-json3-dev)
  stamp_ok nlohmann "$version" && return
  # The headers only, never the rest of the host's /usr/include.
  ln -sfn /usr/include/nlohmann "$prefix/include/nlohmann"
  mkdir -p "$prefix/share/cmake"
  rm -rf "$prefix/share/cmake/nlohmann_json"
  cp -r /usr/share/cmake/nlohmann_json "$prefix/share/cmake/nlohmann_json"
  stamp nlohmann "$version"
}

googletest() {
  local version
  version=$(dpkg-query -W -f='${Version}' googletest)
  stamp_ok googletest "$version" && return
  echo "building GoogleTest $version for Windows" >&2
  cross_cmake googletest /usr/src/googletest -DINSTALL_GTEST=ON -DBUILD_GMOCK=ON
  stamp googletest "$version"
}

brotli() {
  local version source
  version=$(source_version libbrotli-dev)
  stamp_ok brotli "$version" && return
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
  stamp brotli "$version"
}

curl() {
  local version source
  version=$(source_version libcurl4-openssl-dev)
  stamp_ok curl "$version" && return
  echo "building libcurl $version for Windows" >&2
  source=$(bash "$root/scripts/windows/debian-source.sh" "$deps/src" curl "$version")
  # HTTP(S) only, TLS through the system (Schannel), zlib for compressed
  # answers; everything else that could pull in a library is off.
  cross_cmake curl "$source" \
    -DHTTP_ONLY=ON -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DCURL_ZLIB=ON \
    -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DUSE_NGHTTP2=OFF -DUSE_LIBIDN2=OFF \
    -DCURL_USE_LIBSSH2=OFF -DCURL_USE_LIBPSL=OFF -DCURL_DISABLE_LDAP=ON \
    -DENABLE_MANUAL=OFF -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DCURL_STATICLIB=ON \
    -DENABLE_UNICODE=ON
  stamp curl "$version"
}

nlohmann
googletest
brotli
curl
