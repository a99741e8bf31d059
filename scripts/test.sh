#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Velmora Movie twice (normal, and with address + undefined-behaviour sanitizers),
# checks style and lint (scripts/lint.sh) and runs every test in both builds. Starts a private
# Xvfb with the openbox window manager when no display is set: window placement, full screen and
# stay-on-top behave differently under a window manager, and every desktop has one; and runs under
# a session bus of its own (dbus-run-session) when none is set.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
# The MPRIS tests give themselves a private bus; everything else the program runs in the tests
# finds one too, as on a desktop, rather than each start looking for one in vain.
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  exec dbus-run-session -- "$PWD/scripts/test.sh" "$@"
fi

jobs=$(nproc)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_TESTS=ON -DVELMORA_BENCH=ON >/dev/null
cmake --build build -j"$jobs"
# Style and lint read the normal build's compile_commands.json; a failure here still lets the
# tests run, and fails the command at the end.
status=0
scripts/lint.sh build || status=1
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=ON -DVELMORA_TESTS=ON \
  -DVELMORA_BENCH=OFF >/dev/null
cmake --build build-asan -j"$jobs"

xvfb_pid=
wm_pid=
wm_running() {
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep 'window id' >/dev/null
}
cleanup() {
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  true
}
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
  num=90
  while [ -e "/tmp/.X$num-lock" ]; do num=$((num + 1)); done
  Xvfb ":$num" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 300); do xdpyinfo -display ":$num" >/dev/null 2>&1 && break; sleep 0.1; done
  export DISPLAY=":$num"
  # The manager has taken the screen once it has set its check window on the root (grep reads
  # all of xprop's output: an early exit would fail the pipe under pipefail). One that
  # ended before that (a server slow to come up on a busy machine) is started again: without
  # it, the tests would meet a bare X server, which no desktop is.
  for _ in 1 2 3; do
    openbox --sm-disable >/dev/null 2>&1 &
    wm_pid=$!
    for _ in $(seq 100); do
      wm_running && break 2
      kill -0 "$wm_pid" 2>/dev/null || break
      sleep 0.1
    done
  done
  wm_running ||
    echo "test.sh: openbox did not start; window tests run on a bare X server" >&2
fi
export QT_QPA_PLATFORM=xcb

# One test at a time: window tests share one X server and its pointer.
ctest --test-dir build --output-on-failure || status=1
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --test-dir build-asan --output-on-failure || status=1
exit "$status"
