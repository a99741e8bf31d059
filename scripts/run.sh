#!/usr/bin/env bash
# Builds Velmora Movie and starts it; an optional movie path passes through.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" -j"$(nproc)" --target velmora-movie
exec "$root/build/velmora-movie" "$@"
