#!/usr/bin/env bash
# Starts the local development server (unless one already answers) and the app against it.
# Arguments go to the app: scripts/run.sh BUILD_DIR [--home DIR] [--server URL] [--script FILE]
set -euo pipefail
build=$1
shift

# A secret of a stand-in for this build folder (owner-only, kept between runs), unless the
# environment gives one: make_secret VARIABLE FILE.
make_secret() {
    if [ -z "${!1:-}" ]; then
        if [ ! -s "$2" ]; then
            (umask 077 && od -An -N16 -tx1 /dev/urandom | tr -d ' \n' >"$2")
        fi
        printf -v "$1" '%s' "$(cat "$2")"
        export "$1"
    fi
}
# The QQ stand-in's tokens are checked by the local server against the same key.
make_secret TORNIVO_SHARE_QQ_APPKEY "$build/qq-app.key"
make_secret TORNIVO_SHARE_WECHAT_APPSECRET "$build/wechat-app.secret"
# The stand-ins' identifiers for a local run (not secrets): the share service and its apps.
export TORNIVO_ANALYTICS_APPKEY=${TORNIVO_ANALYTICS_APPKEY:-local-analytics}
export TORNIVO_PUSH_APPKEY=${TORNIVO_PUSH_APPKEY:-local-push}
export TORNIVO_SHARE_QQ_APPID=${TORNIVO_SHARE_QQ_APPID:-local-qq-app}
export TORNIVO_SHARE_WECHAT_APPID=${TORNIVO_SHARE_WECHAT_APPID:-local-wechat-app}

server_pid=
if ! printf '%s\n' "$@" | grep -q -- '^--server$'; then
    port=${TORNIVO_DEVSERVER_PORT:-8080}
    log="$build/devserver.log"
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
        # Its data stays in the build folder between runs; the demo data is made on first start.
        "$build/devserver/tornivo-devserver" --port "$port" --data "$build/devdata" --log "$log" \
            >/dev/null 2>>"$log" &
        server_pid=$!
        trap 'kill $server_pid 2>/dev/null || true' EXIT
        for _ in $(seq 100); do
            (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
            kill -0 "$server_pid" 2>/dev/null || { echo "The local server did not start; see $log" >&2; exit 1; }
            sleep 0.1
        done
        # The demo account is seeded by devserver/seed/Accounts.cpp (devserver/seed/DemoAccount.h).
        echo "Local server on http://127.0.0.1:$port, data in $build/devdata"
        echo "SMS codes appear in $log (in another terminal: tail -f $log)"
        echo "Demo account: 13912345678, password tornivo123"
    else
        echo "A server already answers on port $port; its SMS codes are in its own log"
    fi
    set -- --server "http://127.0.0.1:$port" "$@"
fi
"$build/host/tornivo" "$@"
