#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Every source of ours carries the licence's SPDX identifier in its first lines.
# Usage: scripts/spdx.sh [--fix]: lists the files without it (status 1 when there are any); with
# --fix puts it in: as the first line, or after a "#!" line.
set -euo pipefail
cd "$(dirname "$0")/.."
tag='SPDX-License-Identifier: GPL-3.0-or-later'
fix=${1:-}
missing=0
while IFS= read -r file; do
  head -n 3 "$file" | grep -q "$tag" && continue
  if [ "$fix" != "--fix" ]; then
    echo "no SPDX identifier: $file"
    missing=1
    continue
  fi
  case "$file" in
    *.cpp | *.h) line="// $tag" ;;
    *) line="# $tag" ;;
  esac
  if head -n 1 "$file" | grep -q '^#!'; then
    sed -i "1a $line" "$file"
  else
    sed -i "1i $line" "$file"
  fi
done < <(find CMakeLists.txt app base bench controls desktop media movie playlist resources scripts shell storage tests \
  -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.sh' -o -name '*.py' -o -name CMakeLists.txt \
  -o -name '*.desktop.in' \) | sort)
exit "$missing"
