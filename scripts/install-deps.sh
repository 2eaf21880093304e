#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demos need.
# Does nothing when every package is already there.
set -euo pipefail

packages=(
  build-essential clang cmake ninja-build pkg-config git
  libfmt-dev nlohmann-json3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev
  libssl-dev openssl
  libsecret-1-dev libsecret-tools gnome-keyring dbus dbus-x11 libglib2.0-bin
  libcpp-httplib-dev
  xvfb xauth fonts-dejavu-core
  iproute2 util-linux procps
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed'; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
