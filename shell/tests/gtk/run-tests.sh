#!/usr/bin/env bash
# Runs the desktop backend's test program inside an X server and a session
# bus (see scripts/test.d/70-gtk.sh): a notification daemon, a temporary
# HOME with its XDG folders, and a stand-in default browser that logs what
# it was asked to open.
#   run-tests.sh <test program> [gtest arguments...]
set -euo pipefail
program=$1
shift

work=$(mktemp -d)
dunst_pid=
cleanup() {
  if [ -n "$dunst_pid" ]; then kill "$dunst_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

export HOME="$work/home"
export XDG_CONFIG_HOME="$HOME/.config"
export XDG_DATA_HOME="$HOME/.local/share"
export XDG_CACHE_HOME="$HOME/.cache"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME/applications" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset GIO_USE_VFS BROWSER

# The stand-in browser: the desktop's default handler for http and https.
export PELORYN_TEST_OPENED_LOG="$work/opened.log"
cat > "$work/open-url" <<SCRIPT
#!/bin/sh
printf '%s\n' "\$1" >> "$PELORYN_TEST_OPENED_LOG"
SCRIPT
chmod +x "$work/open-url"
cat > "$XDG_DATA_HOME/applications/peloryn-test-browser.desktop" <<ENTRY
[Desktop Entry]
Type=Application
Name=Test browser
Exec=$work/open-url %u
MimeType=x-scheme-handler/http;x-scheme-handler/https;
NoDisplay=true
ENTRY
cat > "$XDG_CONFIG_HOME/mimeapps.list" <<LIST
[Default Applications]
x-scheme-handler/http=peloryn-test-browser.desktop
x-scheme-handler/https=peloryn-test-browser.desktop
LIST

# No sound device is needed: WebKit's player falls back to a null sink.
dunst >"$work/dunst.log" 2>&1 &
dunst_pid=$!
# Polled for up to a minute: a loaded machine starts it slowly.
for _ in $(seq 1 600); do
  dunstctl is-paused >/dev/null 2>&1 && break
  sleep 0.1
done

"$program" "$@"
