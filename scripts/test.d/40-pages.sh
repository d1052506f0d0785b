#!/usr/bin/env bash
# lane: pages
# The pages' shared helpers (Node's test runner) and the pages themselves in
# Debian's headless chromium, driven by playwright-core from the lock file.
# Screenshots land in build/page-screenshots/. The test files run side by
# side, one per core (Node's own default leaves one core idle).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
if [ ! -x "${PELORYN_CHROMIUM:-/usr/bin/chromium-headless-shell}" ]; then
  echo "chromium-headless-shell is missing: run scripts/install-deps.sh" >&2
  exit 1
fi
mkdir -p build/page-screenshots
node --test --test-concurrency="${PELORYN_JOBS:-$(nproc)}" test/unit/*.test.js test/pages/*.test.js
