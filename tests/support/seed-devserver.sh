#!/usr/bin/env bash
# Seeds the local server's demo data once, into FOLDER, for the end-to-end tests and tours: their
# servers start from a copy of it (TORNIVO_SEEDED_DATA) instead of each drawing the pictures and
# encoding the movies again. The server seeds with cheap password hashes, as the tests' servers
# run, and is stopped once it listens.
# Usage: seed-devserver.sh DEVSERVER FOLDER
set -euo pipefail
devserver=$1 folder=$2
mkdir -p "$(dirname "$folder")"
work=$(mktemp -d "$folder.XXXXXX")
server_pid=
cleanup() {
    if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

: >"$work/out"
TORNIVO_HOME="$work/home" "$devserver" --port 0 --data "$work/data" --log "$work/server.log" \
    --fast-password-hashing >"$work/out" 2>&1 &
server_pid=$!
for _ in $(seq 1200); do
    grep -q '^tornivo-devserver listening on ' "$work/out" && break
    kill -0 "$server_pid" 2>/dev/null || { cat "$work/out" >&2; exit 1; }
    sleep 0.05
done
grep -q '^tornivo-devserver listening on ' "$work/out" || {
    cat "$work/out" >&2
    echo "the local server did not start" >&2
    exit 1
}
kill "$server_pid"
status=0
wait "$server_pid" || status=$?
server_pid=
if [ "$status" -ne 0 ]; then
    cat "$work/out" >&2
    echo "the local server ended with status $status" >&2
    exit 1
fi
rm -rf "$folder"
mv "$work/data" "$folder"
echo "seeded $folder"
