#!/bin/sh
# Builds the browser version and runs the browser test (tests/web) in
# headless chromium. Needs tools/setup-web.sh to have run.
set -eu
cd "$(dirname "$0")/.."
tools/build-web.sh >/dev/null
cd tests/web
[ -d node_modules/puppeteer-core ] || npm ci --no-audit --no-fund >&2
exec node --test --test-concurrency=1 browser.test.mjs
