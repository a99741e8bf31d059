#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Velmora Movie twice (normal, and with address + undefined-behaviour sanitizers),
# checks style and lint (scripts/lint.sh) and runs every test in both builds. The steps overlap
# where one waits and the other computes: the sanitizer build runs beside the normal build's
# tests, and style and lint beside the sanitizer build's tests, both at the lowest priority. Tests
# run twice as many at once as there are cores. Starts private Xvfb servers with the openbox
# window manager when no display is set, one for each test that runs at once, so that window tests
# side by side never share a pointer or a keyboard focus (window placement, full screen and
# stay-on-top behave differently under a window manager, and every desktop has one); and runs
# under a session bus of its own (dbus-run-session) when none is set. Prints the time each step
# took.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
# The MPRIS tests give themselves a private bus; everything else the program runs in the tests
# finds one too, as on a desktop, rather than each start looking for one in vain.
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  exec dbus-run-session -- "$PWD/scripts/test.sh" "$@"
fi

jobs=$(nproc)
# Tests spend most of their time waiting on the clock (movies play in real time), so twice as many
# run at once as there are cores; each window test still has an X server of its own.
test_jobs=$((jobs * 2))
started=$SECONDS
step_start=$SECONDS
step() {
  echo "test.sh: $1 took $((SECONDS - step_start)) s" >&2
  step_start=$SECONDS
}
# background <name> <command...>: runs the command beside the tests, at the lowest CPU and disk
# priority, so that the tests keep the machine whenever they want it and no deadline of theirs
# moves; its output waits in build/<name>.log. finish <name>: waits for it, shows its output and
# answers its status.
declare -A background_pids
background() {
  local name=$1
  shift
  nice -n 19 ionice -c 3 "$@" >"build/$name.log" 2>&1 &
  background_pids[$name]=$!
}
finish() {
  local name=$1 rc=0
  wait "${background_pids[$name]}" || rc=$?
  cat "build/$name.log"
  return "$rc"
}
# Both builds carry line tables only (-g1): a failure's backtrace and the sanitizers' reports
# still name the function, file and line, and the builds take a good part less time than with
# full debug information.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_TESTS=ON -DVELMORA_BENCH=ON \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" >/dev/null
cmake --build build -j"$jobs"
step "the normal build"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=ON -DVELMORA_TESTS=ON \
  -DVELMORA_BENCH=OFF -DCMAKE_CXX_FLAGS_DEBUG="-g1" -DVELMORA_CLIP_DIR="$PWD/build/tests/clips" \
  >/dev/null
# The sanitizer build goes on beside the normal build's tests, and style and lint (which read the
# normal build's compile_commands.json) beside the sanitizer build's.
background sanitizer-build cmake --build build-asan -j"$jobs"

pids=()
wm_running() {
  DISPLAY="$1" xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep 'window id' >/dev/null
}
cleanup() {
  # Under set -e a kill of a process that has already ended would end the trap, and the script,
  # with status 1.
  for pid in "${pids[@]}" "${background_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT
# start_display: an Xvfb server on the next free number with openbox on it; sets num.
start_display() {
  while [ -e "/tmp/.X$num-lock" ]; do num=$((num + 1)); done
  Xvfb ":$num" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 300); do xdpyinfo -display ":$num" >/dev/null 2>&1 && break; sleep 0.1; done
  # The manager has taken the screen once it has set its check window on the root (grep reads
  # all of xprop's output: an early exit would fail the pipe under pipefail). One that
  # ended before that (a server slow to come up on a busy machine) is started again: without
  # it, the tests would meet a bare X server, which no desktop is.
  local wm_pid
  for _ in 1 2 3; do
    DISPLAY=":$num" openbox --sm-disable >/dev/null 2>&1 &
    wm_pid=$!
    pids+=("$wm_pid")
    for _ in $(seq 100); do
      wm_running ":$num" && break 2
      kill -0 "$wm_pid" 2>/dev/null || break
      sleep 0.1
    done
  done
  wm_running ":$num" ||
    echo "test.sh: openbox did not start on :$num; window tests run on a bare X server" >&2
}
# The displays window tests run on, one for each test running at once, or only the display given:
# each test takes one that no other test holds (tests/support/on_display.sh).
displays=()
if [ -z "${DISPLAY:-}" ]; then
  num=90
  for _ in $(seq "$test_jobs"); do
    start_display
    displays+=("$num")
    num=$((num + 1))
  done
  export DISPLAY=":${displays[0]}"
else
  displays=("$(sed -n 's/^[^:]*:\([0-9]*\).*/\1/p' <<<"$DISPLAY")")
fi
export VELMORA_TEST_DISPLAYS="${displays[*]}"
export VELMORA_TEST_DISPLAY_LOCKS="$PWD/build/test-displays"
mkdir -p "$VELMORA_TEST_DISPLAY_LOCKS"
export QT_QPA_PLATFORM=xcb
step "starting the X servers"

run_tests() {
  ctest --test-dir "$1" -j"$test_jobs" --output-on-failure
}
status=0
run_tests build || status=1
step "the normal build's tests"
if ! finish sanitizer-build >/dev/null; then
  tail -n 50 build/sanitizer-build.log
  echo "test.sh: the sanitizer build failed" >&2
  exit 1
fi
step "the rest of the sanitizer build, after the normal build's tests"
# Style and lint; a failure here still lets the tests run, and fails the command at the end.
background lint scripts/lint.sh build
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
run_tests build-asan || status=1
step "the sanitizer build's tests"
finish lint || status=1
step "the rest of style and lint, after the sanitizer build's tests"
echo "test.sh: $((SECONDS - started)) s in all after the installs" >&2
exit "$status"
