#!/bin/sh
# The scripts of the server's API are named in the protocol table (protocol/Operations.h) only:
# a script name anywhere in the app's or the local server's code fails. Tests may spell them.
# Usage: script-names.sh SOURCE_DIR
root=${1:?usage: script-names.sh SOURCE_DIR}
found=$(grep -rnE '[A-Za-z0-9_]+\.php' "$root/src" "$root/devserver")
if [ -n "$found" ]; then
    echo "script names outside protocol/Operations.h (name the table's operation instead):"
    echo "$found"
    exit 1
fi
echo "no script names outside the protocol table"
