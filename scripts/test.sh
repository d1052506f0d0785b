#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: each
# stage of scripts/test.d/ in name order; the first failing stage fails
# the run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"
failed=0
for stage in "$root"/scripts/test.d/*.sh; do
  echo "=== $(basename "$stage")"
  if ! bash "$stage"; then
    echo "=== FAILED: $(basename "$stage")"
    failed=1
    break
  fi
done
exit $failed
