#!/bin/sh
# Records the runs in tests/replays again. Run it after a change to the game
# that alters how a level ends (the replay suite fails until then): it plays
# each run with the release build, headless, in a data folder of its own, and
# keeps the recording of the run's last level. FREEFALL names another executable.
set -eu
cd "$(dirname "$0")/.."
exe="${FREEFALL:-build/release/app/freefall}"
out=tests/replays
if [ ! -x "$exe" ]; then
    echo "record-replays: no $exe; build it first (cmake --preset release && cmake --build --preset release)" >&2
    exit 1
fi

# record NAME EXPECTED ARGS...: the last level of the run must end as EXPECTED ("won" or "lost").
record() {
    name=$1
    expected=$2
    shift 2
    dir=$(mktemp -d)
    if ! "$exe" --headless --log-level warning --data-dir "$dir" "$@" >"$dir/output.txt" 2>&1; then
        cat "$dir/output.txt" >&2
        echo "record-replays: $name: the run failed" >&2
        rm -rf "$dir"
        exit 1
    fi
    last=$(ls "$dir"/replays/*.replay 2>/dev/null | sort | tail -n 1)
    if [ -z "$last" ] || ! grep -q "^result \"level [0-9]* $expected," "$last"; then
        echo "record-replays: $name: its last level did not end as \"$expected\"" >&2
        rm -rf "$dir"
        exit 1
    fi
    cp "$last" "$out/$name.replay"
    echo "$name: $(sed -n 's/^result "\(.*\)"$/\1/p' "$last")"
    rm -rf "$dir"
}

# The frame the run's last level ended in, from its recording ($1 the data folder).
ended_at() {
    sed -n 's/^frames //p' "$(ls "$1"/replays/*.replay | sort | tail -n 1)"
}

record win won --autoplay --runs 1 --seed 7 --offline
record loss-by-hit lost --autoplay --idle-bot --runs 1 --seed 7 --offline
# Online: leaving the first win brings an interstitial, which the bot closes before the second level loads.
record ad-shown won --autoplay --runs 2 --seed 9 --online
# The input scripts tap screen positions of the 540 x 960 layout: after a layout
# change they must follow it. A pause that missed its button would go unseen,
# so the same run without the pause and resume must end sooner.
record pause-resume lost --input "$out/pause-resume.input" --seed 5 --offline
dir=$(mktemp -d)
grep -v -e '^400 ' -e '^401 ' -e '^520 ' -e '^521 ' "$out/pause-resume.input" >"$dir/unpaused.input"
"$exe" --headless --log-level error --data-dir "$dir" --input "$dir/unpaused.input" --seed 5 --offline >/dev/null
if [ "$(ended_at "$dir")" -ge "$(sed -n 's/^frames //p' "$out/pause-resume.replay")" ]; then
    echo "record-replays: pause-resume: the level did not pause (do the script's taps meet the Pause and Resume buttons?)" >&2
    rm -rf "$dir"
    exit 1
fi
rm -rf "$dir"
record settings-change lost --input "$out/settings-change.input" --seed 5 --offline
