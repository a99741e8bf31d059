#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command with the file system of the kiosk unit (velmora-movie-kiosk.service), as far as
# it can be had without systemd, in a mount namespace of its own (root only):
#   kiosk_sandbox.sh WRITABLE... -- COMMAND [ARGS...]
# Every mount is read-only (ProtectSystem=strict) but the API file systems and the WRITABLE
# folders (ReadWritePaths=: the runtime folder, the settings folder), and /tmp is an empty one of
# its own (PrivateTmp=). The WRITABLE folders may lie in /tmp: they are mounted again in the new one.
set -euo pipefail
if [ -z "${VELMORA_KIOSK_SANDBOXED:-}" ]; then
  # Private: nothing done here reaches the machine's own mounts.
  VELMORA_KIOSK_SANDBOXED=1 exec unshare --mount --propagation private -- "$0" "$@"
fi
unset VELMORA_KIOSK_SANDBOXED
writable=()
while [ "$1" != "--" ]; do
  writable+=("$1")
  shift
done
shift

# Opened before the new /tmp hides them; mounted again through these handles.
handles=()
for folder in "${writable[@]}"; do
  exec {handle}<"$folder"
  handles+=("$handle")
done
while read -r target; do
  case "$target" in /proc | /proc/* | /sys | /sys/* | /dev | /dev/*) continue ;; esac
  # A name with a blank comes escaped and is left as it is, as are mounts that refuse. Not made
  # canonical: that looks into the mount, and a share that has gone would hold the look.
  mount --no-canonicalize -o remount,bind,ro "$target" 2>/dev/null || true
done < <(findmnt -rno TARGET)
mount -t tmpfs -o mode=1777,size=64m velmora-kiosk-tmp /tmp
for i in "${!writable[@]}"; do
  folder="${writable[$i]}"
  # The folders above it open to all, as in the old /tmp, whatever umask the command is given.
  [ -d "$folder" ] || (umask 022 && mkdir -p "$folder")
  # As the handle names it: a path made canonical would name the folder in the new /tmp.
  mount --bind --no-canonicalize "/proc/self/fd/${handles[$i]}" "$folder"
  mount -o remount,bind,rw "$folder"
  handle=${handles[$i]}
  exec {handle}<&-
done
exec "$@"
