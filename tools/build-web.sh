#!/bin/sh
# Builds the browser version into build/web/: index.html, freefall.js,
# freefall.wasm, freefall.worker.js and freefall.data (the packed assets).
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
cmake --build --preset web -j "$jobs"
# Compressed copies for tools/serve-web.sh to send to browsers that accept them.
for f in build/web/freefall.wasm build/web/freefall.data build/web/freefall.js build/web/freefall.worker.js; do
    [ -f "$f" ] && gzip -9 -k -f "$f"
done
ls -l build/web
