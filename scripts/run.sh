#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Velmora Movie and starts it; an optional movie path passes through.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh" --run
# Without the tests and benchmarks, whose tools --run does not install (the test command turns
# them back on in the same build folder).
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_TESTS=OFF \
  -DVELMORA_BENCH=OFF >/dev/null
cmake --build "$root/build" -j"$(nproc)" --target velmora-movie
exec "$root/build/velmora-movie" "$@"
