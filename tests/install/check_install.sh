#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks that every installed piece is in place.
set -euo pipefail
build="$1"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
fail=0
for f in bin/velmora-movie share/applications/velmora-movie.desktop \
         share/icons/hicolor/64x64/apps/velmora-movie.png share/velmora-movie/VelMovie.html; do
  [ -s "$prefix/$f" ] || { echo "missing: $f"; fail=1; }
done
desktop="$prefix/share/applications/velmora-movie.desktop"
grep -q '^Exec=velmora-movie %f$' "$desktop" || { echo "Exec does not take a file"; fail=1; }
for mime in video/x-msvideo video/mpeg video/quicktime video/mp4 video/x-matroska video/webm; do
  grep -q "^MimeType=.*$mime;" "$desktop" || { echo "no MIME type $mime"; fail=1; }
done
"$prefix/bin/velmora-movie" --version | grep -q '^velmora-movie ' || { echo "--version"; fail=1; }
[ "$fail" -eq 0 ] && echo "1 passed, 0 failed"
exit "$fail"
