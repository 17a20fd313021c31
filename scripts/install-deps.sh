#!/usr/bin/env bash
# Installs the Debian packages the build needs, when any is missing.
set -euo pipefail

packages=(
    cmake ninja-build pkg-config g++ make lld
    libsqlite3-dev sqlite3 libcurl4-openssl-dev nlohmann-json3-dev
    libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev libssl-dev libstb-dev locales
    libsodium-dev zlib1g-dev libspdlog-dev libmicrohttpd-dev
    libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev
    libpng-dev libjpeg62-turbo-dev clang libclang-rt-dev
    clang-format
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
# The tests print programs under a decimal-comma locale to show that output ignores the locale.
need_locale() { ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; }

make_locale() {
    if need_locale; then
        $SUDO localedef -i de_DE -c -f UTF-8 de_DE.UTF-8 ||
            echo "Could not generate de_DE.UTF-8; the locale tests will be skipped." >&2
    fi
}

if [ ${#missing[@]} -eq 0 ]; then
    if need_locale && [ "$(id -u)" -eq 0 ]; then SUDO= make_locale; fi
    exit 0
fi

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
        SUDO=sudo
    else
        echo "Missing packages. Run as root:" >&2
        echo "  apt-get update && apt-get install -y ${missing[*]}" >&2
        exit 1
    fi
else
    SUDO=
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
make_locale
