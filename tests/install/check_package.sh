#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package from a copy of the source, as a packager would
# (dpkg-buildpackage -us -uc -b), and checks it: lintian --pedantic finds no error or warning, the
# program is hardened, the files are where Debian wants them, and the maintainer scripts enable
# neither service but clean both up on purge.
# Usage: check_package.sh SOURCE_DIR. Ends with 77 (skipped) where the packaging tools are missing.
set -euo pipefail
source_dir="$1"
for tool in dpkg-buildpackage dh lintian; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is not installed (scripts/deps.sh installs it)"
    exit 77
  fi
done

work="$(mktemp -d /tmp/velmora-package.XXXXXX)"
trap 'rm -rf "$work"' EXIT
copy="$work/velmora-movie"
mkdir "$copy"
# What a clean clone holds (and files not added yet), never a build folder inside the source.
if git -C "$source_dir" rev-parse --git-dir >/dev/null 2>&1; then
  git -C "$source_dir" ls-files -z --cached --others --exclude-standard |
    (cd "$source_dir" && xargs -0 cp --parents -t "$copy")
else
  tar -C "$source_dir" --exclude='./build*' --exclude=./.git -cf - . | tar -C "$copy" -xf -
fi

# The program alone, without its tests (dh passes nocheck on), at the lowest CPU and disk
# priority: the tests beside it wait on movies that play in real time and keep the machine. Line
# tables only (-g1, as the test command's builds), which takes a quarter of the time away; no
# debug package is made of them.
start=$SECONDS
if ! (cd "$copy" &&
  DEB_BUILD_OPTIONS="nocheck noautodbgsym parallel=${VELMORA_PACKAGE_JOBS:-2}" \
    DEB_CXXFLAGS_STRIP=-g DEB_CXXFLAGS_APPEND=-g1 \
    nice -n 19 ionice -c 3 dpkg-buildpackage -us -uc -b >"$work/build.log" 2>&1); then
  tail -n 40 "$work/build.log"
  echo "FAIL: dpkg-buildpackage"
  exit 1
fi
echo "package built in $((SECONDS - start)) s"
deb="$(echo "$work"/velmora-movie_*.deb)"

check_out="$work/.out"
# shellcheck source=tests/install/checks.sh
source "$(dirname "$0")/checks.sh"

# A packager installs what debian/control names (apt-get build-dep .): every library the
# program's build takes from scripts/deps.sh must be there too, which this machine's own
# installs would hide from dpkg-buildpackage.
build_deps_named() {
  local missing=0 package
  for package in $(sed -n '/^PACKAGES=(/,/^)/p' "$source_dir/scripts/deps.sh" | sed 's/#.*//' |
    tr -s ' ' '\n' | grep -E -- '-dev(-tools)?$' | sort -u); do
    if ! grep -qE "^(Build-Depends:)? *$package,?$" "$source_dir/debian/control"; then
      echo "$package is not in Build-Depends"
      missing=1
    fi
  done
  return "$missing"
}
check "the build's libraries are build dependencies" build_deps_named

# Errors and warnings fail; a failure lists every tag, the pedantic and informational ones too.
check "lintian --pedantic: no error or warning" lintian --pedantic --info --display-experimental \
  --color never --fail-on error,warning "$work"/velmora-movie_*.changes

root="$work/root"
dpkg-deb -x "$deb" "$root"
dpkg-deb -e "$deb" "$work/control"
program="$root/usr/bin/velmora-movie"
check "linked with immediate binding" grep -q 'BIND_NOW' <(readelf -d "$program")
check "a position-independent executable" grep -q 'Type:.*DYN' <(readelf -h "$program")
check "fortified" grep -q '__[a-z_]*_chk@' <(readelf --dyn-syms -W "$program")
check "stack protector" grep -q '__stack_chk_fail@' <(readelf --dyn-syms -W "$program")
for f in lib/systemd/system/velmora-movie-kiosk.service usr/lib/systemd/user/velmora-movie.service \
  usr/share/doc/velmora-movie/VelMovie.html usr/share/doc/velmora-movie/copyright \
  usr/share/applications/io.github.velmora.movie.desktop \
  usr/share/metainfo/io.github.velmora.movie.metainfo.xml; do
  check "packaged: /$f" test -s "$root/$f"
done
# The documents are compressed where large.
check "the GPL's text is not shipped again" \
  test -z "$(find "$root/usr/share/doc" -type f -exec zgrep -l 'GNU GENERAL PUBLIC LICENSE' {} +)"
check "copyright in the machine-readable format" \
  grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
  <(head -n 1 "$root/usr/share/doc/velmora-movie/copyright")

# The maintainer scripts run against a stand-in for the systemd helpers that writes down each call
# and answers as on a fresh install: no unit known to it yet, so each counts as enabled before
# (the rule that makes a plain debhelper package enable its units).
stand_in="$work/bin"
mkdir "$stand_in"
cat >"$stand_in/deb-systemd-helper" <<'EOF'
#!/bin/sh
echo "deb-systemd-helper $*" >>"$CALLS"
case " $* " in *" debian-installed "*) exit 1 ;; esac
exit 0
EOF
for tool in deb-systemd-invoke systemctl; do
  printf '#!/bin/sh\necho "%s $*" >>"$CALLS"\n' "$tool" >"$stand_in/$tool"
done
chmod +x "$stand_in"/*
# The stand-ins alone are on the path: a command the scripts would run for real on this machine
# is not found, and fails the script.
run_script() {  # run_script <script> <argument>: its calls into $work/calls.<script>
  : >"$work/calls.$1"
  CALLS="$work/calls.$1" PATH="$stand_in" /bin/sh -e "$work/control/$1" "$2"
}
check "postinst runs on a fresh install" run_script postinst configure
check "postinst enables no unit" test -z "$(grep -w 'enable' "$work/calls.postinst")"
for unit in velmora-movie.service velmora-movie-kiosk.service; do
  check "postinst records $unit for its purge" grep -q "update-state '\?$unit" "$work/calls.postinst"
done
check "postinst reloads systemd for the kiosk unit" grep -q 'daemon-reload' "$work/control/postinst"
if [ -x /usr/bin/deb-systemd-helper ]; then
  check "postrm runs on purge" run_script postrm purge
  check "purge cleans up the user unit" \
    grep -q "deb-systemd-helper --user purge '\?velmora-movie.service" "$work/calls.postrm"
  check "purge cleans up the kiosk unit" \
    grep -q "deb-systemd-helper purge '\?velmora-movie-kiosk.service" "$work/calls.postrm"
fi

checks_done
