#!/bin/sh
# Sets up the machine, builds the developer configuration (sanitizers on) and
# the release configuration, runs every test suite in both, then builds the
# browser version and runs its test in headless chromium.
# FF_WEB_TEST=0 leaves the web toolchain and the browser test out.
set -eu
cd "$(dirname "$0")/.."
web=1
[ "${FF_WEB_TEST:-}" = 0 ] && web=0
if [ "$web" = 1 ]; then
    # The web toolchain on top of the native packages (tools/setup.sh).
    if ! tools/setup-web.sh; then
        echo "run-tests: the web toolchain could not be installed (tools/setup-web.sh failed, see above);" \
            "FF_WEB_TEST=0 runs every other suite without the browser test" >&2
        exit 1
    fi
else
    tools/setup.sh
fi
jobs="$(nproc)"
cmake --preset dev >/dev/null
cmake --build --preset dev -j "$jobs"
# No display in CI: render offscreen, and keep audio off the sound card.
if [ -z "${DISPLAY:-}" ]; then
    export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}"
fi
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
# Leak checking is on by default; GL suites switch it off for themselves.
export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=0}"
export LSAN_OPTIONS="suppressions=$(pwd)/tools/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --preset dev -j "$jobs"
# The release configuration links differently (libraries only as needed, no
# sanitizers) and is what bench/run measures: its suite must pass too.
cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs"
ctest --preset release -j "$jobs"
# The browser test: the WebAssembly build (its libraries are compiled once and
# kept in build/web-deps) driven by tests/web in headless chromium.
if [ "$web" = 1 ]; then
    FF_JOBS="$jobs" tools/test-web.sh
else
    echo "run-tests: browser test skipped (FF_WEB_TEST=0)"
fi
