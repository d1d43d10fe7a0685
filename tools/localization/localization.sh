#!/bin/sh
# Builds and runs the localization tool on this checkout's assets/localization/
# files: tools/localization/localization.sh missing | unused | add-missing |
# remove-unused | set KEY En=... (see --help).
set -eu
cd "$(dirname "$0")/../.."
cmake --preset release >/dev/null
cmake --build --preset release --target ff_localization_tool >/dev/null
exec build/release/tools/localization/localization "$@"
