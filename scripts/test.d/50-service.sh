#!/usr/bin/env bash
# The local prayer-time service: its tests, then its benchmark (which fails
# when a month or a city index is answered slower than its budget).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root/service"
[ -d node_modules ] || npm ci --no-audit --no-fund --loglevel=error
node --test test/*.test.mjs
node bench.mjs
