#!/bin/sh
# Installs every Debian package the project needs to build, run and test.
# Uses sudo when not root; does nothing when everything is already present.
set -eu

PACKAGES="
build-essential cmake ninja-build pkg-config git
libsdl2-dev libepoxy-dev libegl-dev libgl-dev libgl1-mesa-dri libegl-mesa0 mesa-utils-bin
libglm-dev libbullet-dev libstb-dev libvorbis-dev nlohmann-json3-dev libsqlite3-dev
libspdlog-dev libfmt-dev libcli11-dev
libgtest-dev libgmock-dev libbenchmark-dev
clang-14 libclang-rt-14-dev
fonts-dejavu-core fonts-wqy-microhei fonts-liberation python3 python3-fonttools
xvfb xauth xdotool
"

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done

if [ -z "$missing" ]; then
    exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
    SUDO=""
else
    SUDO="sudo"
fi

echo "Installing:$missing" >&2
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q >&2
# shellcheck disable=SC2086
$SUDO apt-get install -y -q --no-install-recommends $missing >&2
