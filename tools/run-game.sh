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
    # No display: the bot plays one level and leaves screenshots of the menu,
    # the play and the result behind.
    shots="${FREEFALL_SHOTS:-build/shots}"
    echo "No display: the bot plays one level; screenshots go to $shots/"
    SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}" \
        exec build/release/app/freefall --autoplay --runs 1 --shots "$shots" "$@"
fi
