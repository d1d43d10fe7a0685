#!/bin/sh
# Builds the browser version and runs the browser test (tests/web) in
# headless chromium. Needs tools/setup-web.sh to have run.
set -eu
cd "$(dirname "$0")/.."
for tool in emcc chromium node; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "test-web: $tool not found; tools/setup-web.sh installs the web toolchain" >&2
        exit 1
    fi
done
mkdir -p build
log=build/web-build.log
echo "test-web: building the browser version (log: $log)"
if ! tools/build-web.sh >"$log" 2>&1; then
    tail -n 60 "$log" >&2
    echo "test-web: the browser build failed (the whole log: $log)" >&2
    exit 1
fi
cd tests/web
[ -d node_modules/puppeteer-core ] || npm ci --no-audit --no-fund >&2
exec node --test --test-concurrency=1 browser.test.mjs quality.test.mjs page.test.mjs
