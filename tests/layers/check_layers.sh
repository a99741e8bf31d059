#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks that the build keeps the layer order:
#  - with the include path a layer's library compiles with, the preprocessor finds a header of
#    the layer's own folder and of every folder under it, and no header of any other folder; and
#    a one-line source that includes a header of the first such other folder stops the compiler
#    there;
#  - libmpv belongs to the media engine: no layer library but velmora_media links libmpv, no layer
#    library but velmora_movie links velmora_media, and no source outside media/ includes one of
#    libmpv's headers (nor does a header in media/, through which others would reach them).
#  - app/ builds the windows in one file and hands them what they show: no other source of app/
#    includes a window's header.
# Usage: check_layers.sh <c++ compiler> <source root> <paths file> [<builder> <window header>...]
# The paths file has one line per layer, lowest first:
#   <folder>=<folders it stands on, comma-separated>=<include dir>:<dir>:...=<library>|<library>|...
set -euo pipefail
cxx="$1"
src="$2"
paths_file="$3"
builder="${4:-}"
window_headers=("${@:5}")

folders=()
belows=()
paths=()
links=()
while IFS='=' read -r folder below dirs libs; do
  [ -n "$folder" ] || continue
  folders+=("$folder")
  belows+=("$below")
  paths+=("$dirs")
  links+=("$libs")
done <"$paths_file"
[ "${#folders[@]}" -ge 2 ] || { echo "fewer than two layers in $paths_file"; exit 1; }

# What each layer may see: itself and, in turn, what the folders it stands on may see.
declare -A sees
for i in "${!folders[@]}"; do
  layer="${folders[$i]}"
  set_=" $layer "
  IFS=',' read -r -a under <<<"${belows[$i]}"
  for b in "${under[@]}"; do
    [ -n "$b" ] || continue
    [ -n "${sees[$b]:-}" ] || { echo "$layer stands on $b, which is not listed under it"; exit 1; }
    for f in ${sees[$b]}; do
      [[ "$set_" == *" $f "* ]] || set_+="$f "
    done
  done
  sees[$layer]="$set_"
done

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
  hidden=()
  for j in "${!folders[@]}"; do
    header="${headers[$j]}"
    if [[ "${sees[$layer]}" == *" ${folders[$j]} "* ]]; then
      printf '#if !__has_include("%s")\n#error "%s: %s is hidden"\n#endif\n' \
        "$header" "$layer" "$header" >>"$probe"
    else
      printf '#if __has_include("%s")\n#error "%s: %s, not under it, is visible"\n#endif\n' \
        "$header" "$layer" "$header" >>"$probe"
      hidden+=("$header")
    fi
  done
  if ! out=$("$cxx" -std=c++20 -E "${flags[@]}" "$probe" -o /dev/null 2>&1); then
    echo "$out"
    fail=1
  fi

  for header in "${hidden[@]:0:1}"; do
    climb="$work/$layer-climbs.cpp"
    printf '#include "%s"\n' "$header" >"$climb"
    if out=$("$cxx" -std=c++20 -fsyntax-only "${flags[@]}" "$climb" 2>&1); then
      echo "$layer: including $header compiles"
      fail=1
    elif ! grep -qF "$header: No such file or directory" <<<"$out"; then
      echo "$layer: including $header fails for another reason:"
      echo "$out"
      fail=1
    fi
  done

  # libmpv is linked by the engine alone, and the engine by the movie layer alone.
  IFS='|' read -r -a libs <<<"${links[$i]}"
  for lib in "${libs[@]}"; do
    if [ "$lib" = PkgConfig::MPV ] && [ "$layer" != media ]; then
      echo "$layer: links libmpv, which only media/ may"
      fail=1
    fi
    if [ "$lib" = velmora_media ] && [ "$layer" != movie ]; then
      echo "$layer: links velmora_media, which only movie/ may"
      fail=1
    fi
  done
done

# No source outside media/ includes libmpv's headers, and no header in media/ does: our headers
# name none of libmpv's types, so nothing outside the engine reaches them through ours. Every
# folder of the source tree is read but the build's own and the hidden ones.
mpv_include='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]mpv/'
while IFS= read -r file; do
  rel="${file#"$src"/}"
  case "$rel" in
    media/*.cpp) continue ;;
  esac
  if grep -nE "$mpv_include" "$file" >"$work/found"; then
    while IFS= read -r line; do
      echo "$rel:$line: libmpv's headers are included outside media/ (or in a header of it)"
    done <"$work/found"
    fail=1
  fi
done < <(find "$src" -mindepth 1 \( -name '.*' -o -name 'build*' \) -prune -o -type f \
  \( -name '*.cpp' -o -name '*.h' -o -name '*.c' -o -name '*.hpp' \) -print | sort)

# The windows are known to app/ in their builder alone.
if [ -n "$builder" ]; then
  [ -f "$src/$builder" ] || { echo "$builder: the windows' builder is not there"; fail=1; }
  for header in "${window_headers[@]}"; do
    [ -f "$src/$header" ] || { echo "$header: a window's header that is not there"; fail=1; }
    pattern="^[[:space:]]*#[[:space:]]*include[[:space:]]*\"${header//./\\.}\""
    while IFS= read -r file; do
      rel="${file#"$src"/}"
      [ "$rel" = "$builder" ] && continue
      if grep -nE "$pattern" "$file" >"$work/found"; then
        while IFS= read -r line; do
          echo "$rel:$line: a window's header in app/, which only $builder includes"
        done <"$work/found"
        fail=1
      fi
    done < <(find "$src/app" -type f \( -name '*.cpp' -o -name '*.h' \) -print | sort)
  done
fi

[ "$fail" -eq 0 ] && echo "${#folders[@]} layers keep their order; libmpv stays in media/;" \
  "app/ knows the windows in ${builder:-no one file} alone"
exit "$fail"
