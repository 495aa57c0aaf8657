#!/bin/bash
# Ways out of the real game under SDL's dummy driver, from a scratch
# working directory: each ends with its status and leaves no lock file of
# its own behind (and a lock file of someone else's untouched).
#
#   runtime_exits.sh BINARY CASE [SUPPRESSIONS]
#
# With SUPPRESSIONS (a file of valgrind suppressions for the system
# libraries), the game runs under valgrind's memcheck, and any error or
# definite leak it reports fails the case.
#
# Exit 77 (skipped) while another copy of the game holds the lock.
set -u
binary=$1
case_name=$2
suppressions=${3:-}
runner=()
patience=100 # tenths of a second for the menu to come up
if [ -n "$suppressions" ]; then
    runner=(valgrind --error-exitcode=99 --leak-check=full --show-leak-kinds=definite
        --errors-for-leak-kinds=definite --suppressions="$suppressions" --log-file=memcheck.log)
    patience=600
fi
lock=/tmp/vrnh.pid

scratch=$(mktemp -d)
saved_lock=
if [ -e "$lock" ]; then
    saved_lock=$(cat "$lock")
    pid=${saved_lock%%[!0-9]*}
    if [ -n "$pid" ] && [ "$pid" -gt 0 ] && kill -0 "$pid" 2>/dev/null; then
        echo "a copy of the game runs as pid $pid: not touching $lock"
        exit 77
    fi
fi
cleanup() {
    rm -rf "$scratch"
    rm -f "$lock"
    if [ -n "$saved_lock" ]; then
        printf '%s\n' "$saved_lock" > "$lock"
    fi
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    echo "--- output:"
    cat "$scratch/out"
    if [ -f "$scratch/memcheck.log" ]; then
        echo "--- memcheck:"
        cat "$scratch/memcheck.log"
    fi
    exit 1
}

# The status 99 is memcheck's own.
expect_status() {
    [ "$status" -ne 99 ] || fail "memcheck found errors"
    [ "$status" -eq "$1" ] || fail "status $status, not $1"
}

# Waits for a line of the game's output while the game runs.
wait_for_line() {
    for _ in $(seq $patience); do
        grep -q "$1" "$scratch/out" && return 0
        kill -0 "$game" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

le16() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $((($1 >> 8) & 255)))"; }
le32() { le16 $(($1 & 65535)); le16 $((($1 >> 16) & 65535)); }

# A 4 by 4 picture, 8 bits with a palette (BMP: SDL_image reads it by its
# content whatever the name).
write_picture() {
    {
        printf 'BM'; le32 $((1078 + 16)); le32 0; le32 1078
        le32 40; le32 4; le32 4; le16 1; le16 8; le32 0; le32 16
        le32 2835; le32 2835; le32 256; le32 0
        for i in $(seq 0 255); do
            printf "\\x$(printf %02x $i)\\x$(printf %02x $((255 - i)))\\x40\\x00"
        done
        printf '\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10'
    } > "$1"
}

mkdir -p "$scratch/data/gfx" "$scratch/data/maps" "$scratch/saves"
write_picture "$scratch/data/gfx/set1A.png"
for name in set2A set1B set2B set1C set1D logo title menu credits; do
    cp "$scratch/data/gfx/set1A.png" "$scratch/data/gfx/$name.png"
done
cd "$scratch" || exit 1
rm -f "$lock"


case $case_name in
bad_switch)
    # Stops while the switches are read: a lock that is not ours stays.
    echo "$$" > "$lock"
    "${runner[@]}" "$binary" --scale 9 > "$scratch/out" 2>&1
    status=$?
    expect_status 255
    grep -q "unauthorized value for scale" "$scratch/out" || fail "no scale message"
    [ "$(cat "$lock" 2>/dev/null)" = "$$" ] || fail "the foreign lock file was changed"
    ;;
version)
    "${runner[@]}" "$binary" --version > "$scratch/out" 2>&1
    status=$?
    expect_status 0
    grep -q "Vornhelm - BeOS Edition" "$scratch/out" || fail "no version text"
    [ ! -e "$lock" ] || fail "$lock left behind"
    ;;
missing_picture)
    rm data/gfx/set1D.png
    "${runner[@]}" "$binary" --skip-intro --nosound > "$scratch/out" 2>&1
    status=$?
    expect_status 255
    grep -qF "vrnh:FATAL ERROR [module=video] cannot load resource #5 from './data/gfx/set1D.png' (" \
        "$scratch/out" || fail "no message for set1D.png"
    [ ! -e "$lock" ] || fail "$lock left behind"
    ;;
window_close | full_run_close | hangup | quit_signal)
    # The stop signals end the game like a window close. The signal is
    # sent once the menu is up; the full run plays the intro first.
    skip=--skip-intro
    [ "$case_name" != full_run_close ] || skip=
    stop=TERM
    [ "$case_name" != hangup ] || stop=HUP
    [ "$case_name" != quit_signal ] || stop=QUIT
    "${runner[@]}" "$binary" $skip --nosound > "$scratch/out" 2>&1 &
    game=$!
    if kill -0 $game 2>/dev/null; then
        wait_for_line "redrawed MENU" || {
            kill -9 $game 2>/dev/null
            fail "the menu never came up"
        }
        [ "$(cat "$lock" 2>/dev/null)" = "$game" ] || fail "the lock does not name the game"
        kill -$stop $game
    fi
    wait $game
    status=$?
    expect_status 0
    [ ! -e "$lock" ] || fail "$lock left behind"
    ;;
*)
    echo "unknown case $case_name"
    exit 2
    ;;
esac
echo "ok: $case_name"
