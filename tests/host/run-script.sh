#!/usr/bin/env bash
# Runs the tornivo host on a script in a fresh home; with --signed-in, the home starts with a
# stored user. Usage: run-script.sh TORNIVO RESOURCES SCRIPT [--signed-in]
set -euo pipefail
tornivo=$1 resources=$2 script=$3
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
if [ "${4:-}" = --signed-in ]; then
    mkdir -p "$home/Documents"
    cp "$resources/Tornivo.db" "$home/Documents/Tornivo.db"
    sqlite3 "$home/Documents/Tornivo.db" \
        "insert into tbl_userdata(userId, jsonStr) values('42', '{\"userId\":42,\"uName\":\"老王\",\"uSex\":1}')"
fi
TORNIVO_PUSH_APPKEY=0123456789abcdef01234567 \
    "$tornivo" --home "$home" --server http://127.0.0.1:9 --script "$script"
