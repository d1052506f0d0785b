#!/usr/bin/env bash
# lane: dev
# The written style: clang-format (.clang-format) on every C++ file,
# clang-tidy (.clang-tidy) on the program's and the shell's sources of the
# compile database in build/ (scripts/build.sh makes it; the generated
# sources and what only a Windows compiler can read are not in it), and
# ESLint (eslint.config.js) on the pages' scripts, the service and the tests.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/scripts/lock.sh"
cd "$root"
jobs=${PELORYN_JOBS:-$(nproc)}
started=$SECONDS

git ls-files -z -- '*.cpp' '*.h' | xargs -0 -r clang-format --dry-run -Werror
echo "clang-format: $((SECONDS - started)) s"

tidy_started=$SECONDS
[ -f build/compile_commands.json ] || as_build bash scripts/build.sh
# The sources only: the headers they include are checked with them. The dev
# build joins each library's sources in units of up to 16 files, and so
# clang-tidy reads the system headers once per unit, not once per file. A
# unit that passed before and reads the very same text is not checked again
# (scripts/clang-tidy-cached.py). Clang 16's, since clang 14 cannot read
# GCC 12's std::source_location.
PELORYN_JOBS=$jobs as_build python3 scripts/clang-tidy-cached.py build "^$root/(desktop|shell)/(src|tools)/"
echo "clang-tidy: $((SECONDS - tidy_started)) s"

[ -x node_modules/.bin/eslint ] || npm ci --no-audit --no-fund --loglevel=error
node_modules/.bin/eslint src/js service test
echo "lint stage: $((SECONDS - started)) s"
