#!/usr/bin/env bash
# lane: dev
# The desktop backend's test program under Xvfb, a session bus and a
# notification daemon; once at scale 1 and the window geometry again at
# GDK_SCALE=2, where positions and work areas are physical pixels.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/scripts/lock.sh"
program="$root/build/shell/gtk_backend_test"
runner="$root/shell/tests/gtk/run-tests.sh"
if [ ! -x "$program" ]; then
  as_build cmake --build "$root/build" --target gtk_backend_test -j"$(nproc)"
fi
screen=(-s "-screen 0 1280x800x24")
timeout 600 xvfb-run -a -n 110 "${screen[@]}" dbus-run-session -- "$runner" "$program"
GDK_SCALE=2 timeout 300 xvfb-run -a -n 110 "${screen[@]}" dbus-run-session -- "$runner" "$program" \
  --gtest_filter='Gtk.Moves*:Gtk.WidgetWindow*:Gtk.StartDragging*'
