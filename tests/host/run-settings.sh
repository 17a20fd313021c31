#!/usr/bin/env bash
# scripts/run.sh (what `make run` starts) gives the share stand-ins their local settings: the QQ
# and WeChat app ids and secrets, the secrets made once per build folder (owner-only), unless the
# environment gives them.
# Usage: run-settings.sh RUN_SH
set -euo pipefail
run=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/build/host"
# In the app's place: a program that prints the share settings it was started with.
printf '#!/usr/bin/env bash\nenv | grep "^TORNIVO_SHARE_" | sort\n' >"$work/build/host/tornivo"
chmod +x "$work/build/host/tornivo"

fail() {
    echo "$1" >&2
    exit 1
}
start() {
    env -u TORNIVO_SHARE_QQ_APPID -u TORNIVO_SHARE_QQ_APPKEY -u TORNIVO_SHARE_WECHAT_APPID \
        -u TORNIVO_SHARE_WECHAT_APPSECRET "$@" "$run" "$work/build" --server http://127.0.0.1:9
}

first=$(start)
for name in QQ_APPID QQ_APPKEY WECHAT_APPID WECHAT_APPSECRET; do
    grep -q "^TORNIVO_SHARE_$name=." <<<"$first" || fail "no $name in: $first"
done
for file in qq-app.key wechat-app.secret; do
    [ "$(stat -c %a "$work/build/$file")" = 600 ] || fail "$file is not owner-only"
done
[ "$(start)" = "$first" ] || fail "the settings changed between two runs"
start TORNIVO_SHARE_WECHAT_APPSECRET=given | grep -qx "TORNIVO_SHARE_WECHAT_APPSECRET=given" ||
    fail "the environment's WeChat secret was not kept"
