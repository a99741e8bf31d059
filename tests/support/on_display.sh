#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a test on an X display of its own. scripts/test.sh starts one X server (with its window
# manager) per test that may run at once and names them in VELMORA_TEST_DISPLAYS; the test takes
# the first one whose lock in VELMORA_TEST_DISPLAY_LOCKS no other test holds, and holds it while
# it runs, so tests running side by side never share a pointer, a keyboard focus or a window
# stack. The lock is this script's, not the test's: a server or player the test leaves behind
# does not keep the display from the tests after it. With every display held (only when
# something outlived its test), or without VELMORA_TEST_DISPLAYS, the test runs on the display
# it was given.
# Usage: on_display.sh <command> [arguments...]
set -euo pipefail
if [ -n "${VELMORA_TEST_DISPLAYS:-}" ]; then
  for display in $VELMORA_TEST_DISPLAYS; do
    exec 9>"$VELMORA_TEST_DISPLAY_LOCKS/$display.lock"
    if flock -n 9; then
      export DISPLAY=":$display"
      break
    fi
    exec 9>&-
  done
fi
status=0
"$@" 9>&- || status=$?
exit "$status"
