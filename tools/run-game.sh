#!/bin/sh
# Sets up the machine, builds the release configuration and runs the game:
# in a window when a display is available, headless otherwise.
set -eu
cd "$(dirname "$0")/.."
tools/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release --target freefall -j "$(nproc)"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec build/release/app/freefall "$@"
else
    exec build/release/app/freefall --headless --seconds 10 "$@"
fi
