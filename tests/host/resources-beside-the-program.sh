#!/usr/bin/env bash
# The app takes its resources from beside the program (or TORNIVO_RESOURCES), never from the
# current folder: a Tornivo.db planted there must not become the user's database.
# Usage: resources-beside-the-program.sh TORNIVO RESOURCES
set -euo pipefail
tornivo=$1 resources=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/here/resources"
cp "$tornivo" "$work/bin/tornivo"
cp "$resources/Tornivo.db" "$work/here/resources/Tornivo.db"
sqlite3 "$work/here/resources/Tornivo.db" \
    "insert into tbl_userdata(userId, jsonStr) values('66', '{\"userId\":66}')"

stored_user() {
    [ -e "$1/Documents/Tornivo.db" ] && sqlite3 "$1/Documents/Tornivo.db" "select userId from tbl_userdata"
}

cd "$work/here"
echo quit | env -u TORNIVO_RESOURCES "$work/bin/tornivo" --home "$work/home" >/dev/null 2>&1 || true
if [ "$(stored_user "$work/home")" = 66 ]; then
    echo "the Tornivo.db of the current folder became the user's database" >&2
    exit 1
fi
echo quit | TORNIVO_RESOURCES="$resources" "$work/bin/tornivo" --home "$work/named" >/dev/null 2>&1
if [ ! -e "$work/named/Documents/Tornivo.db" ] || [ -n "$(stored_user "$work/named")" ]; then
    echo "the resources named by TORNIVO_RESOURCES were not used" >&2
    exit 1
fi
