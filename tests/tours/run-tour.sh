#!/usr/bin/env bash
# Runs a tour: the tornivo host on a script against a tornivo-devserver of its own (any free
# port), each with fresh data and a fresh home. The data starts as a copy of the demo data
# TORNIVO_SEEDED_DATA names, when it names a seeded one; otherwise the server seeds it. With --runs N the tour runs N times, each on a
# fresh server and home, and every run must print the same once relative ages ("3分钟前"), view
# counts, the banner's page and a playing movie's slider, clock and read share are masked.
# Usage: run-tour.sh TORNIVO DEVSERVER SCRIPT [--runs N]
set -euo pipefail
tornivo=$1 devserver=$2 script=$3
shift 3
runs=1
while [ $# -gt 0 ]; do
    case $1 in
        --runs) runs=$2; shift ;;
        *) echo "unknown option $1" >&2; exit 2 ;;
    esac
    shift
done
work=$(mktemp -d)
server_pid=
cleanup() {
    if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

export TORNIVO_SHARE_QQ_APPKEY=tourQQkey0Tornivo
export TORNIVO_SHARE_QQ_APPID=1104123456
export TORNIVO_ANALYTICS_APPKEY=76543210fedcba9876543210
export TORNIVO_PUSH_APPKEY=0123456789abcdef01234567

# One run: a fresh server and home; prints the host's output.
tour() {
    local dir=$work/run$1
    mkdir -p "$dir/data" "$dir/home/Documents"
    if [ -f "${TORNIVO_SEEDED_DATA:-}/devserver.db" ]; then
        cp -R "$TORNIVO_SEEDED_DATA"/. "$dir/data"
    fi
    : >"$dir/server.out"  # read below before the server's shell may have opened it
    "$devserver" --port 0 --data "$dir/data" --log "$dir/server.log" >"$dir/server.out" 2>&1 &
    server_pid=$!
    local url=
    for _ in $(seq 200); do
        url=$(sed -n 's/^tornivo-devserver listening on \(http[^ ]*\)$/\1/p' "$dir/server.out")
        [ -n "$url" ] && break
        kill -0 "$server_pid" 2>/dev/null || { cat "$dir/server.out" >&2; exit 1; }
        sleep 0.05
    done
    [ -n "$url" ] || { echo "the local server did not start" >&2; exit 1; }
    local status=0
    "$tornivo" --manual-clock --home "$dir/home" --server "$url" --script "$script" >"$dir/out" 2>&1 ||
        status=$?
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
    server_pid=
    if [ "$status" -ne 0 ]; then
        cat "$dir/out"
        echo "run $1 failed (status $status)"
        exit 1
    fi
}

# Relative ages, view counts, the page a banner has turned to on its own clock, where a playing
# movie's slider and clock stand and how much of it has been read (a stream at the file's rate)
# differ between runs by nature.
masked() {
    sed -E -e 's/[0-9]+(秒|分钟|小时|天)前/N\1前/g' -e 's/"  [0-9]+" <watchNumber>/"  N" <watchNumber>/g' \
        -e 's/^( *)banner [0-9]+\/([0-9]+) "[^"]*"/\1banner N\/\2/' \
        -e 's/^(    slider) [0-9.]+$/\1 N/' -e 's/^(    label) "[0-9]{2}:[0-9]{2}"$/\1 "MM:SS"/' \
        -e 's/^(    progress) [0-9.]+$/\1 N/' "$1"
}

for i in $(seq 1 "$runs"); do
    tour "$i"
done
for i in $(seq 2 "$runs"); do
    if ! diff <(masked "$work/run1/out") <(masked "$work/run$i/out") >"$work/diff"; then
        echo "run $i printed otherwise than run 1:"
        head -60 "$work/diff"
        exit 1
    fi
done
echo "$runs runs of $(basename "$script") printed the same $(wc -l <"$work/run1/out") lines"
