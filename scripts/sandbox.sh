#!/usr/bin/env bash
# Runs a command the way the tests need it: in a private network namespace
# (only a loopback device, so nothing can reach beyond this machine), on a
# private session bus with an unlocked keyring in a throwaway home, and with
# a virtual X display.
set -euo pipefail

if [ "${KEL_IN_SANDBOX:-}" != 1 ]; then
  if [ "$(id -u)" -eq 0 ]; then
    exec env KEL_IN_SANDBOX=1 unshare -n -- "$0" "$@"
  else
    exec env KEL_IN_SANDBOX=1 unshare -rn -- "$0" "$@"
  fi
fi

if [ "${KEL_IN_SESSION:-}" != 1 ]; then
  ip link set lo up
  home=$(mktemp -d "${TMPDIR:-/tmp}/kel-home.XXXXXX")
  runtime="$home/run"
  mkdir -m 700 "$runtime"
  trap 'rm -rf "$home"' EXIT
  HOME="$home" XDG_RUNTIME_DIR="$runtime" KEL_IN_SESSION=1 \
    dbus-run-session -- "$0" "$@"
  exit $?
fi

# Inside the session bus: unlock a fresh login keyring for the Secret Service.
eval "$(printf 'kel-test\n' | gnome-keyring-daemon --unlock --components=secrets 2>/dev/null)" || true
export GNOME_KEYRING_CONTROL 2>/dev/null || true

exec xvfb-run -a -s '-screen 0 1280x1024x24 -nolisten tcp' "$@"
