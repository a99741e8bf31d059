#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a test on the X display ctest gave it. scripts/test.sh starts one X server (with its window
# manager) per test that may run at once and names them in a resource file; ctest then hands each
# window test a display of its own (CTEST_RESOURCE_GROUP_0_DISPLAY="id:d<number>,slots:1"), so
# tests running side by side never share a pointer, a keyboard focus or a window stack. Without
# that file, the test runs on the display it was given.
# Usage: on_display.sh <command> [arguments...]
set -euo pipefail
if [ -n "${CTEST_RESOURCE_GROUP_0_DISPLAY:-}" ]; then
  id="${CTEST_RESOURCE_GROUP_0_DISPLAY#id:d}"
  export DISPLAY=":${id%%,*}"
fi
exec "$@"
