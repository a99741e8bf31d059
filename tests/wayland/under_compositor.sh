#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command as a Wayland client of a real compositor with its headless backend:
#   under_compositor.sh weston|cage COMMAND [ARGS...]
# weston runs as a desktop (a shell with normal windows); cage is the kiosk compositor, which
# runs the command as its one client and ends with it. Compositors refuse root (cage) or should
# not run as it, so a root caller (a CI machine) runs both as an unprivileged user of their own,
# made here when missing; any caller gets a fresh runtime folder (XDG_RUNTIME_DIR) and home for
# the run. The command's environment is the compositor's, plus the test variables named below.
# Ends with the command's status.
set -euo pipefail
kind="$1"
shift

run_as=()
user="$(id -un)"
if [ "$(id -u)" -eq 0 ]; then
  user=velmora-wayland
  # Two tests may make the user at once.
  exec 9>/tmp/.velmora-wayland-user.lock
  flock 9
  id -u "$user" >/dev/null 2>&1 ||
    useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$user"
  flock -u 9
  # setpriv runs the program itself under the user (no session wrapper between), so the
  # compositor's process is the one started here and ends when told.
  run_as=(setpriv --reuid="$user" --regid="$(id -g "$user")" --clear-groups --)
fi

runtime="$(mktemp -d /tmp/velmora-wayland.XXXXXX)"
compositor_pid=
cleanup() {
  if [ -n "$compositor_pid" ]; then
    kill "$compositor_pid" 2>/dev/null || true
    wait "$compositor_pid" 2>/dev/null || true
  fi
  rm -rf "$runtime"
}
trap cleanup EXIT
mkdir -p "$runtime/run" "$runtime/home"
chmod 700 "$runtime/run"
chmod 755 "$runtime"
chown -R "$user" "$runtime/run" "$runtime/home"

# Only what a session would have, and what the tests pass on; no X display and no session bus,
# so nothing can reach the test's X server or launch a bus.
environment=(env -i PATH="/usr/local/bin:/usr/bin:/bin" HOME="$runtime/home"
  XDG_RUNTIME_DIR="$runtime/run" LANG=C.UTF-8 QT_QPA_PLATFORM=wayland
  WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman WLR_HEADLESS_OUTPUTS=1)
for name in VELMORA_CLIPS VELMORA_BINARY VELMORA_AO ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS \
  QT_LOGGING_RULES; do
  [ -n "${!name:-}" ] && environment+=("$name=${!name}")
done

# libwayland-client has no frame pointers: under the sanitizers, leaks are traced through it the
# slow way, so that what Qt keeps for the process (tests/lsan.supp) is told from what we leak.
if [ -n "${ASAN_OPTIONS:-}" ]; then
  environment+=("ASAN_OPTIONS=$ASAN_OPTIONS:fast_unwind_on_malloc=0")
fi

status_file="$runtime/run/status"
case "$kind" in
  weston)
    "${run_as[@]}" "${environment[@]}" weston --backend=headless-backend.so --no-config \
      --socket=wayland-velmora --width=1024 --height=768 --idle-time=0 \
      --log="$runtime/run/weston.log" &
    compositor_pid=$!
    for _ in $(seq 100); do
      [ -S "$runtime/run/wayland-velmora" ] && break
      kill -0 "$compositor_pid" 2>/dev/null || break
      sleep 0.05
    done
    if [ ! -S "$runtime/run/wayland-velmora" ]; then
      echo "under_compositor.sh: weston did not start" >&2
      cat "$runtime/run/weston.log" >&2 || true
      exit 1
    fi
    status=0
    "${run_as[@]}" "${environment[@]}" WAYLAND_DISPLAY=wayland-velmora "$@" || status=$?
    exit "$status"
    ;;
  cage)
    # As the kiosk unit runs it, where that can be had without systemd: no new privileges, no
    # capabilities, files not readable by others (UMask=0027), and for a root caller the file
    # system read-only but the runtime folder and the settings folder (made beforehand, as the
    # kiosk's set-up does), with a /tmp of its own (tests/wayland/kiosk_sandbox.sh). The rest
    # (address families, system calls, namespaces, what /proc shows) is systemd's own set-up.
    settings="$runtime/home/.config/Velmora"
    mkdir -p "$settings"
    chown -R "$user" "$runtime/home"
    kiosk=(setpriv --no-new-privs --)
    if [ "$(id -u)" -eq 0 ]; then
      # One setpriv: the capabilities go as the user is taken on.
      kiosk=(bash "$(dirname "$0")/kiosk_sandbox.sh" "$runtime/run" "$settings" --
        setpriv --no-new-privs --bounding-set=-all --inh-caps=-all "${run_as[@]:1}")
    fi
    # cage's own status says nothing of its client's: the client writes it down.
    (umask 0027 && exec "${kiosk[@]}" "${environment[@]}" \
      cage -- sh -c '"$@"; echo $? >"$XDG_RUNTIME_DIR/status"' sh "$@")
    [ -s "$status_file" ] || { echo "under_compositor.sh: cage ran nothing" >&2; exit 1; }
    exit "$(cat "$status_file")"
    ;;
  *)
    echo "usage: under_compositor.sh weston|cage COMMAND [ARGS...]" >&2
    exit 2
    ;;
esac
