#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks that the build keeps the layer order: with the include path a layer's library compiles
# with, the preprocessor finds a header of the layer's own folder and of every folder under it,
# and no header of a folder above it; and a one-line source that includes a header of the layer
# right above stops the compiler at that include.
# Usage: check_layers.sh <c++ compiler> <source root> <paths file>
# The paths file has one line per layer, lowest first: <folder>=<dir>:<dir>:...
set -euo pipefail
cxx="$1"
src="$2"
paths_file="$3"

folders=()
paths=()
while IFS='=' read -r folder dirs; do
  [ -n "$folder" ] || continue
  folders+=("$folder")
  paths+=("$dirs")
done <"$paths_file"
[ "${#folders[@]}" -ge 2 ] || { echo "fewer than two layers in $paths_file"; exit 1; }

# One header per folder stands for the folder.
headers=()
for folder in "${folders[@]}"; do
  header=$(cd "$src" && ls "$folder"/*.h 2>/dev/null | sort | head -n 1)
  [ -n "$header" ] || { echo "no header in $src/$folder"; exit 1; }
  headers+=("$header")
done

# The probes live in an empty folder, so a quoted include finds nothing beside them.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

fail=0
for i in "${!folders[@]}"; do
  layer="${folders[$i]}"
  flags=()
  IFS=':' read -r -a dirs <<<"${paths[$i]}"
  for dir in "${dirs[@]}"; do
    [ -n "$dir" ] && flags+=("-I$dir")
  done

  probe="$work/$layer-sees.cpp"
  : >"$probe"
  for j in "${!folders[@]}"; do
    header="${headers[$j]}"
    if [ "$j" -le "$i" ]; then
      printf '#if !__has_include("%s")\n#error "%s: %s is hidden"\n#endif\n' \
        "$header" "$layer" "$header" >>"$probe"
    else
      printf '#if __has_include("%s")\n#error "%s: %s, a layer above, is visible"\n#endif\n' \
        "$header" "$layer" "$header" >>"$probe"
    fi
  done
  if ! out=$("$cxx" -std=c++20 -E "${flags[@]}" "$probe" -o /dev/null 2>&1); then
    echo "$out"
    fail=1
  fi

  above=$((i + 1))
  [ "$above" -lt "${#folders[@]}" ] || continue
  climb="$work/$layer-climbs.cpp"
  printf '#include "%s"\n' "${headers[$above]}" >"$climb"
  if out=$("$cxx" -std=c++20 -fsyntax-only "${flags[@]}" "$climb" 2>&1); then
    echo "$layer: including ${headers[$above]} compiles"
    fail=1
  elif ! grep -qF "${headers[$above]}: No such file or directory" <<<"$out"; then
    echo "$layer: including ${headers[$above]} fails for another reason:"
    echo "$out"
    fail=1
  fi
done
[ "$fail" -eq 0 ] && echo "${#folders[@]} layers keep their order"
exit "$fail"
