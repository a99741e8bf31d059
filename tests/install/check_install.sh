#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build into a scratch prefix and checks the desktop package: every installed piece
# in place, the .desktop file and the AppStream metadata accepted by their validators, the man
# page rendered.
set -euo pipefail
build="$1"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
check_out="$prefix/.out"
# shellcheck source=tests/install/checks.sh
source "$(dirname "$0")/checks.sh"

app_id=io.github.velmora.movie
files=(bin/velmora-movie share/applications/$app_id.desktop share/applications/velmora-movie.desktop
  share/icons/hicolor/scalable/apps/$app_id.svg
  share/metainfo/$app_id.metainfo.xml share/man/man1/velmora-movie.1
  lib/systemd/user/velmora-movie.service lib/systemd/system/velmora-movie-kiosk.service
  share/doc/velmora-movie/LICENSE
  share/doc/velmora-movie/VelMovie.html)
for size in 16 22 24 32 48 64 128 256; do
  files+=("share/icons/hicolor/${size}x${size}/apps/$app_id.png")
  check "icon ${size}x${size} is that size" \
    grep -q "PNG image data, $size x $size" <(file "$prefix/share/icons/hicolor/${size}x${size}/apps/$app_id.png")
done
for f in "${files[@]}"; do check "installed: $f" test -s "$prefix/$f"; done
check "licence is the GPL version 3" grep -q 'GNU GENERAL PUBLIC LICENSE' "$prefix/share/doc/velmora-movie/LICENSE"

desktop="$prefix/share/applications/$app_id.desktop"
old_desktop="$prefix/share/applications/velmora-movie.desktop"
check "desktop-file-validate" desktop-file-validate "$desktop"
check "desktop-file-validate of the old name" desktop-file-validate "$old_desktop"
check "icon named after the app id" grep -qx "Icon=$app_id" "$desktop"
# Users' default applications still name the old file; menus show the player once.
check "old name opens the same movie types" \
  test "$(grep '^MimeType=' "$old_desktop")" = "$(grep '^MimeType=' "$desktop")"
check "old name is hidden" grep -qx 'NoDisplay=true' "$old_desktop"
check "new name is shown" test -z "$(grep '^NoDisplay=' "$desktop")"
check "Exec takes files" grep -qx 'Exec=velmora-movie %F' "$desktop"
check "StartupWMClass is the window's class" grep -qx 'StartupWMClass=velmora-movie' "$desktop"
for mime in video/x-msvideo video/mpeg video/quicktime video/mp4 video/x-matroska video/webm \
            video/ogg video/mp2t video/x-ms-wmv video/3gpp video/x-flv; do
  check "MIME type $mime" grep -q "^MimeType=.*$mime;" "$desktop"
done

metainfo="$prefix/share/metainfo/$app_id.metainfo.xml"
check "appstreamcli validate --no-net" appstreamcli validate --no-net "$metainfo"
check "metainfo launches the .desktop file" \
  grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo"
# What Flathub asks beyond the validator.
check "metainfo names the developer" \
  grep -q '<name>' <(sed -n '/<developer id="[^"]*">/,/<\/developer>/p' "$metainfo")
check "metainfo has release notes" \
  grep -q '<p>' <(sed -n '/<release /,/<\/release>/p' "$metainfo")
for scheme in light dark; do
  check "metainfo has a $scheme branding colour" \
    grep -Eq "<color type=\"primary\" scheme_preference=\"$scheme\">#[0-9a-f]{6}</color>" "$metainfo"
done
check "metainfo has a content rating" grep -q '<content_rating type="oars-1.1"' "$metainfo"
check "metainfo has a screenshot" grep -q '<screenshot type="default">' "$metainfo"
check "metainfo has the version" grep -q "<release version=\"$("$prefix/bin/velmora-movie" --version | cut -d' ' -f2)\"" "$metainfo"

man_text() { MANWIDTH=100 man -l "$prefix/share/man/man1/velmora-movie.1" 2>&1; }
check "man page renders without warnings" test -z "$(groff -man -ww -z "$prefix/share/man/man1/velmora-movie.1" 2>&1)"
for section in NAME SYNOPSIS OPTIONS KEYS FILES 'EXIT STATUS'; do
  check "man page section $section" grep -qx "$section" <(man_text)
done
# Every option the program's own usage lists is in the man page and in the help document.
for option in $("$prefix/bin/velmora-movie" --help | grep -o '^  --[a-z-]*'); do
  check "man page lists $option" grep -q -- "$option" <(man_text)
  check "help lists $option" grep -q -- "<code>$option" "$prefix/share/doc/velmora-movie/VelMovie.html"
done

unit="$prefix/lib/systemd/user/velmora-movie.service"
check "service restarts on failure" grep -qx 'Restart=on-failure' "$unit"
# Reached by every user session, also an automatic login without a desktop.
check "service starts with every session" grep -qx 'WantedBy=default.target' "$unit"
check "service is watched" grep -qx 'Type=notify' "$unit"
check "service has a watchdog" grep -qx 'WatchdogSec=[0-9]*' "$unit"
check "service waits for no graphical session" test -z "$(grep '^Requisite=' "$unit")"
# systemd reads both units without a complaint; the user unit with the program where this install
# put it, as systemd's own search path would find it in /usr or /usr/local.
kiosk="$prefix/lib/systemd/system/velmora-movie-kiosk.service"
mkdir -p "$prefix/.verify" "$prefix/.runtime"
chmod 700 "$prefix/.runtime"
sed "s|^ExecStart=velmora-movie|ExecStart=$prefix/bin/velmora-movie|" "$unit" \
  >"$prefix/.verify/velmora-movie.service"
check "systemd reads the user service" env XDG_RUNTIME_DIR="$prefix/.runtime" \
  systemd-analyze --user verify --man=no "$prefix/.verify/velmora-movie.service"
check "systemd reads the kiosk service" systemd-analyze verify --man=no "$kiosk"
check "kiosk runs the player in cage" grep -qx 'ExecStart=/usr/bin/cage -- .*velmora-movie --fullscreen' "$kiosk"
check "kiosk is watched" grep -qx 'Type=notify' "$kiosk"
# The exposure systemd rates, 0 to 10, at most 5.0 (its threshold in tenths).
check "kiosk is locked down" systemd-analyze security --offline=true --threshold=50 "$kiosk"
check "kiosk reaches no network" grep -qx 'RestrictAddressFamilies=AF_UNIX AF_NETLINK' "$kiosk"
check "kiosk writes its settings folder alone" \
  grep -qx 'ReadWritePaths=-/run/user -/home/velmora/.config/Velmora' "$kiosk"

check "--version" grep -q '^velmora-movie ' <("$prefix/bin/velmora-movie" --version)
checks_done
