#!/bin/sh
# Fetches Debian's source packages of the native libraries the browser build
# compiles for WebAssembly, into DIR/src. The deb-src entry and apt's lists
# live in DIR/apt: the machine's own apt configuration is neither read for
# sources nor changed.
set -eu
dir=$1
shift
mkdir -p "$dir/apt/lists/partial" "$dir/apt/archives/partial" "$dir/src"
cat >"$dir/apt/sources.list" <<LIST
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main
LIST
opts="-o Dir::Etc::SourceList=$dir/apt/sources.list -o Dir::Etc::SourceParts=/dev/null
      -o Dir::State::Lists=$dir/apt/lists -o Dir::Cache::Archives=$dir/apt/archives
      -o Debug::NoLocking=1 -o APT::Sandbox::User=root"
if [ ! -s "$dir/apt/updated" ]; then
    # shellcheck disable=SC2086
    apt-get $opts update -q >&2
    date >"$dir/apt/updated"
fi
cd "$dir/src"
for pkg in "$@"; do
    if ! ls -d "$pkg"-*/ >/dev/null 2>&1; then
        # shellcheck disable=SC2086
        apt-get $opts source -q --download-only "$pkg" >&2
        dsc=$(ls "$pkg"_*.dsc | head -n 1)
        dpkg-source --no-check -x "$dsc" >&2
    fi
done
