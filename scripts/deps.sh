#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages that building, running and testing Velmora Movie need.
# Usage: scripts/deps.sh [--run]: with --run only what building and running need (scripts/run.sh),
# without the test and benchmark tools. Only missing packages are installed; through sudo when not
# root.
set -euo pipefail

PACKAGES=(
  # build: Qt's private GUI headers give a window's Wayland surface; the idle inhibit protocol's
  # client code is generated from wayland-protocols by wayland-scanner (libwayland-bin); Qt's
  # OpenGL module (libqt6opengl6-dev) for the picture drawn by OpenGL
  cmake g++ make pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-base-private-dev libqt6opengl6-dev libgl-dev
  libmpv-dev libxcb1-dev libsystemd-dev libwayland-dev libwayland-bin wayland-protocols
  # frames reach the screen through the X server's shared memory (MIT-SHM); the X screen saver
  # is suspended while a movie plays (MIT-SCREEN-SAVER)
  libxcb-shm0-dev libxcb-screensaver0-dev
  # the monitor switched off outside the on hours (DPMS)
  libxcb-dpms0-dev
  # run: the window's lettering; the session bus that MPRIS control uses; Qt's Wayland platform
  fonts-ipafont-gothic dbus qt6-wayland
)
if [ "${1:-}" != "--run" ]; then
  PACKAGES+=(
    # lint
    clang-format clang-tidy
    # test: clips, X server, input, session bus and its MPRIS client
    ffmpeg xvfb xauth xdotool x11-utils dbus-x11 playerctl
    # two monitors on one test X server (xrandr)
    x11-xserver-utils
    # window tests run under a real window manager, as every desktop has one
    openbox
    # OpenGL on the X test servers: Mesa's drivers, whose llvmpipe draws the OpenGL picture on
    # the CPU for the tests that compare it with the picture drawn in memory
    libgl1-mesa-dri libglx-mesa0
    # a network share that stops answering, as a FUSE file system
    python3-fusepy fuse3
    # the installed package: .desktop and AppStream validators, the man page, icon sizes
    desktop-file-utils appstream man-db groff-base file
    # the Debian package built and checked as a packager does (dpkg-buildpackage, dh, lintian;
    # readelf for its hardening)
    dpkg-dev debhelper lintian binutils
    # a sound server that starts while the program plays, and the streams it plays; the
    # benchmark of the sound at the cuts records from it
    pulseaudio pulseaudio-utils
    # benchmarks: the mpv command-line player as the baseline; keys pressed at the X server
    mpv libxtst-dev
    # Wayland: a desktop compositor and the kiosk one (which needs Xwayland to start), both
    # headless, and the idle watcher a kiosk runs; systemd-analyze checks the installed units
    weston cage xwayland swayidle systemd
    # the fleet status file read as a fleet reads it, by node_exporter's textfile collector
    prometheus-node-exporter
    # a clock started just before a minute boundary, for the on hours of a real run
    libfaketime
  )
fi

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=()
[ "$(id -u)" -ne 0 ] && SUDO=(sudo)
echo "installing: ${missing[*]}" >&2
"${SUDO[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
