#!/usr/bin/env bash
# Runs the tornivo host on a script in a fresh home; with --signed-in, the home starts with a
# stored user. With --piped RUNS the script is piped into standard input instead, RUNS times
# (a few at once), and every run must print exactly the same.
# Usage: run-script.sh TORNIVO RESOURCES SCRIPT [--signed-in] [--piped RUNS]
set -euo pipefail
tornivo=$1 resources=$2 script=$3
shift 3
signed_in=false runs=0
while [ $# -gt 0 ]; do
    case $1 in
        --signed-in) signed_in=true ;;
        --piped) runs=$2; shift ;;
        "") ;;
        *) echo "unknown option $1" >&2; exit 2 ;;
    esac
    shift
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

make_home() {
    mkdir -p "$1/Documents"
    if $signed_in; then
        cp "$resources/Tornivo.db" "$1/Documents/Tornivo.db"
        sqlite3 "$1/Documents/Tornivo.db" \
            "insert into tbl_userdata(userId, jsonStr) values('42', '{\"userId\":42,\"uName\":\"老王\",\"uSex\":1}')"
    fi
}

host() {
    TORNIVO_PUSH_APPKEY=0123456789abcdef01234567 \
        "$tornivo" --home "$1" --server http://127.0.0.1:9 --manual-clock "${@:2}"
}

if [ "$runs" -eq 0 ]; then
    make_home "$work/home"
    host "$work/home" --script "$script"
    exit
fi

piped() {
    make_home "$work/home$1"
    host "$work/home$1" <"$script" >"$work/out$1" 2>&1
}
pids=()
for i in $(seq 1 "$runs"); do
    piped "$i" &
    pids+=($!)
    if [ $((i % 5)) -eq 0 ] || [ "$i" -eq "$runs" ]; then
        for pid in "${pids[@]}"; do wait "$pid"; done
        pids=()
    fi
done
for i in $(seq 2 "$runs"); do
    if ! cmp -s "$work/out1" "$work/out$i"; then
        echo "run $i printed otherwise than run 1:"
        diff "$work/out1" "$work/out$i" | head -60
        exit 1
    fi
done
echo "$runs runs printed the same $(wc -l <"$work/out1") lines"
