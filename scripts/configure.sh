#!/usr/bin/env bash
# configure.sh PRESET [cmake arguments...]: configures the build folder of a
# preset of CMakePresets.json, quietly. A folder that an older tree made
# with another generator is configured afresh instead of failing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
preset=$1
shift
cd "$root"
folder=$(python3 -c '
import json, sys
presets = {p["name"]: p for p in json.load(open("CMakePresets.json"))["configurePresets"]}
preset = presets[sys.argv[1]]
while "binaryDir" not in preset:
    preset = presets[preset["inherits"]]
print(preset["binaryDir"].replace("${sourceDir}", sys.argv[2]))' "$preset" "$root")
if [ -f "$folder/CMakeCache.txt" ] && ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$folder/CMakeCache.txt"; then
  rm -rf "$folder/CMakeCache.txt" "$folder/CMakeFiles"
fi
cmake --preset "$preset" "$@" >"${TMPDIR:-/tmp}/peloryn-configure-$preset.log" 2>&1 || {
  cat "${TMPDIR:-/tmp}/peloryn-configure-$preset.log" >&2
  exit 1
}
