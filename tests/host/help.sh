#!/usr/bin/env bash
# Both programs answer --help with their usage on standard output and success; a wrong argument
# gets the usage on standard error and status 2.
# Usage: help.sh TORNIVO DEVSERVER
set -uo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "$1" >&2
    exit 1
}
for program in "$1" "$2"; do
    name=$(basename "$program")
    for flag in --help -h; do
        "$program" "$flag" >"$work/out" 2>"$work/err"
        status=$?
        [ "$status" = 0 ] || fail "$name $flag exited $status"
        grep -q "^usage: $name " "$work/out" || fail "$name $flag printed no usage: $(cat "$work/out")"
        [ ! -s "$work/err" ] || fail "$name $flag wrote to standard error: $(cat "$work/err")"
    done
    "$program" --no-such-flag x >"$work/out" 2>"$work/err"
    status=$?
    [ "$status" = 2 ] || fail "$name with a wrong argument exited $status"
    grep -q "^usage: $name " "$work/err" || fail "$name with a wrong argument printed no usage"
    [ ! -s "$work/out" ] || fail "$name with a wrong argument wrote to standard output"
done
