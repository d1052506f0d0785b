#!/usr/bin/env bash
# lane: tsan
# The desktop backend's test program under ThreadSanitizer, in the tsan
# preset's build folder (build-tsan/, which scripts/test.d/30-tsan.sh
# builds): page calls answered from the task workers, the main-thread
# hand-over and real WebKit views, as scripts/test.d/70-gtk.sh runs them.
# GLib and WebKit are not instrumented; shell/tests/gtk/tsan.supp names the
# few reports from inside them, and why.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/scripts/lock.sh"
build="$root/build-tsan"
port=$(cat "$root/scripts/service-port")
bash "$root/scripts/configure.sh" tsan -DPELORYN_BASE_URL="http://127.0.0.1:$port"
as_build cmake --build "$build" --target gtk_backend_test -j"$(nproc)"
program="$build/shell/gtk_backend_test"
runner="$root/shell/tests/gtk/run-tests.sh"
# A data race or lock-order fault fails the run, not just a report.
export TSAN_OPTIONS="halt_on_error=1 exitcode=66 suppressions=$root/shell/tests/gtk/tsan.supp ${TSAN_OPTIONS:-}"
# GCC 12's ThreadSanitizer cannot map its shadow memory under the high
# address-space randomisation of some newer kernels; it runs with
# randomisation off there.
launcher=()
if "$program" --second-launch 2>&1 | grep -q "unexpected memory mapping" && command -v setarch >/dev/null; then
  launcher=(setarch "$(uname -m)" -R)
fi
screen=(-s "-screen 0 1280x800x24")
# In the full-screen test ThreadSanitizer itself faults (a SEGV inside the
# sanitizer while the uninstrumented GTK and X libraries work, not a report
# on the program's code); that test runs in the plain GTK stage.
timeout 900 xvfb-run -a -n 120 "${screen[@]}" dbus-run-session -- "${launcher[@]}" "$runner" "$program" \
  --gtest_filter='-Gtk.QuietStateIsBusyWhileTheActiveWindowIsFullScreen'
