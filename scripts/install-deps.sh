#!/usr/bin/env bash
# Installs the Debian packages of deps/apt.txt that are missing, and the npm
# packages of the repository's package-lock.json files. Safe to run again.
# Given package lists (files like deps/apt.txt), it installs the missing
# packages of those lists only.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

lists=("$@")
[ ${#lists[@]} -gt 0 ] || lists=("$root/deps/apt.txt")
mapfile -t wanted < <(cat "${lists[@]}" | grep -v '^\s*#' | sed 's/\s.*//' | grep -v '^$')
missing=()
for pkg in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$pkg")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

[ $# -eq 0 ] || exit 0
for dir in "$root" "$root/service"; do
  if [ -f "$dir/package-lock.json" ]; then
    (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
  fi
done
