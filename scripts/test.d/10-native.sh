#!/usr/bin/env bash
# The native unit and integration tests (CTest).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
ctest --test-dir "$root/build" --output-on-failure -j"$(nproc)" --timeout 600
