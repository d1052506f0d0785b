#!/usr/bin/env bash
# debian-source.sh WORK PACKAGE VERSION: unpacks Debian's source package
# PACKAGE at VERSION into WORK/PACKAGE-VERSION (once), and prints that folder.
#
# apt runs with a configuration of its own under WORK: deb-src entries for
# the very mirrors that the machine's apt sources name, its own lists and
# cache folders. No system file is changed.
set -euo pipefail
work=$1 package=$2 version=$3
target="$work/$package-$version"
if [ -f "$target/.unpacked" ]; then
  echo "$target"
  exit 0
fi

apt_dir="$work/apt"
mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
: >"$apt_dir/sources.list"
if [ -f /etc/apt/sources.list ]; then
  sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' /etc/apt/sources.list >>"$apt_dir/sources.list"
fi
for file in /etc/apt/sources.list.d/*.sources; do
  [ -f "$file" ] || continue
  sed 's/^Types:.*/Types: deb-src/' "$file" >"$apt_dir/sources.list.d/$(basename "$file")"
done
for file in /etc/apt/sources.list.d/*.list; do
  [ -f "$file" ] || continue
  sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$file" >>"$apt_dir/sources.list"
done

apt_options=(
  -o "Dir::Etc::SourceList=$apt_dir/sources.list"
  -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
  -o "Dir::State::Lists=$apt_dir/lists"
  -o "Dir::Cache=$apt_dir/cache"
  -o "APT::Sandbox::User=root"
)
if [ ! -f "$apt_dir/lists/.updated" ]; then
  apt-get "${apt_options[@]}" -qq update >&2
  touch "$apt_dir/lists/.updated"
fi

download="$work/download"
mkdir -p "$download"
(cd "$download" && apt-get "${apt_options[@]}" -qq --download-only source "$package=$version" >&2)
dsc=$(ls "$download/${package}_${version#*:}.dsc")
rm -rf "$target"
dpkg-source --no-check -x "$dsc" "$target" >"$work/unpack-$package.log" 2>&1 || {
  cat "$work/unpack-$package.log" >&2
  exit 1
}
touch "$target/.unpacked"
echo "$target"
