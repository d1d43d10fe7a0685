#!/bin/sh
# Builds the browser version into build/web/: index.html, freefall.js,
# freefall.wasm, freefall.worker.js, freefall.data (the packed assets), the
# service worker sw.js, manifest.webmanifest and icons/.
# Needs the web toolchain (tools/setup-web.sh installs it). The libraries are
# built for WebAssembly once and kept in build/web-deps; the assets come from
# the native release build's assets folder.
set -eu
cd "$(dirname "$0")/.."
jobs=${FF_JOBS:-8}
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
if ! command -v emcc >/dev/null 2>&1; then
    echo "build-web: emcc not found; run tools/setup-web.sh first" >&2
    exit 1
fi
FF_JOBS=$jobs tools/web/build-deps.sh build/web-deps >/dev/null
# The asset generators are native programs: the native build assembles the folder.
cmake --preset release >/dev/null
cmake --build --preset release --target ff_assets -j "$jobs" >/dev/null
cmake --preset web >/dev/null
# The page, its service worker, manifest, icons and the compressed copies
# tools/serve-web.sh sends are packed by the build (tools/web/package-web.py).
cmake --build --preset web -j "$jobs"
ls -l build/web
