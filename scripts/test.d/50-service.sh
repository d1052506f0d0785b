#!/usr/bin/env bash
# lane: pages
# The local prayer-time service: its tests, then its benchmark (which fails
# when a month or a city index costs, beyond the run's noise, more than its
# limit in trivial answers of the same server timed beside it).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root/service"
[ -d node_modules ] || npm ci --no-audit --no-fund --loglevel=error
node --test test/*.test.mjs
node bench.mjs
