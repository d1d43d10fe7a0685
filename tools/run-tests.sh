#!/bin/sh
# Sets up the machine, builds the developer configuration (sanitizers on) and
# the release configuration, and runs every test suite in both.
set -eu
cd "$(dirname "$0")/.."
tools/setup.sh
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
# The browser test, where the web toolchain is installed (tools/setup-web.sh).
# Its first build compiles SDL2, Bullet and SQLite for WebAssembly (a quarter
# of an hour on two cores), so CI runs it only when asked (FF_WEB_TEST=1);
# FF_WEB_TEST=0 skips it anywhere.
if command -v emcc >/dev/null 2>&1 && command -v chromium >/dev/null 2>&1 &&
    [ -d tests/web/node_modules/puppeteer-core ]; then
    if [ "${FF_WEB_TEST:-}" = 1 ] || { [ -z "${CI:-}" ] && [ "${FF_WEB_TEST:-}" != 0 ]; }; then
        tools/test-web.sh
    else
        echo "run-tests: browser test skipped (CI; FF_WEB_TEST=1 runs it)"
    fi
fi
