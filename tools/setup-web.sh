#!/bin/sh
# Installs the optional web toolchain on top of tools/setup.sh: Debian's
# emscripten (with its clang, lld, binaryen and node helpers), chromium for the
# browser test, the native tools that generate SQLite's single source file,
# and the browser test's npm packages (tests/web, from its lock file).
# Uses sudo when not root; installs only what is missing.
set -eu
cd "$(dirname "$0")/.."
tools/setup.sh

PACKAGES="emscripten binaryen node-acorn chromium dpkg-dev tcl python3 npm"
missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done
# A node that came from elsewhere already brings npm.
case $missing in *" npm"*) command -v npm >/dev/null 2>&1 && missing=$(echo "$missing" | sed 's/ npm//') ;; esac
if [ -n "$missing" ]; then
    if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
    echo "Installing:$missing" >&2
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update -q >&2
    # shellcheck disable=SC2086
    $SUDO apt-get install -y -q --no-install-recommends $missing >&2
fi
if [ ! -d tests/web/node_modules/puppeteer-core ]; then
    (cd tests/web && npm ci --no-audit --no-fund >&2)
fi
