#!/usr/bin/env bash
# Starts the local development server (unless one already answers) and the app against it.
# Arguments go to the app: scripts/run.sh BUILD_DIR [--home DIR] [--server URL] [--script FILE]
set -euo pipefail
build=$1
shift

server_pid=
if ! printf '%s\n' "$@" | grep -q -- '^--server$'; then
    port=${TORNIVO_DEVSERVER_PORT:-8080}
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
        "$build/devserver/tornivo-devserver" --port "$port" >"$build/devserver.log" 2>&1 &
        server_pid=$!
        trap 'kill $server_pid 2>/dev/null || true' EXIT
        for _ in $(seq 50); do
            (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
            sleep 0.1
        done
    fi
    set -- --server "http://127.0.0.1:$port" "$@"
fi
"$build/host/tornivo" "$@"
