#!/usr/bin/env bash
# Installs the Debian 12 packages Velmoor needs that are not there yet.
# Usage: install-deps.sh run|test|screenshots|bench|windows
set -euo pipefail
purpose=${1:-test}

packages=(cmake g++ make qt6-base-dev libqt6sql6-odbc unixodbc-dev unixodbc libsqliteodbc)
if [ "$purpose" = test ] || [ "$purpose" = bench ]; then
    # python3 runs the TDS test server.
    packages+=(odbc-postgresql postgresql tdsodbc python3 xvfb xauth openbox xdotool sqlite3)
    # Install and package tests: validators, dpkg-shlibdeps, file.
    packages+=(desktop-file-utils appstream dpkg-dev file)
elif [ "$purpose" = windows ]; then
    # The cross build (scripts/windows.sh): mingw-w64, wine to run what it
    # builds, NSIS for the installer; the Qt kit's tools are the host's own.
    packages+=(g++-mingw-w64-x86-64-posix ninja-build xz-utils wine wine64 nsis xvfb xauth
        imagemagick x11-utils sqlite3)
elif [ "$purpose" = screenshots ]; then
    packages+=(sqlite3 xvfb xauth openbox xdotool imagemagick)
else
    packages+=(sqlite3)
fi

# The benchmark's own: its first-paint probe (an X client watching DAMAGE),
# the PostgreSQL command-line client, and perf for profiling a run.
if [ "$purpose" = bench ]; then
    packages+=(pkgconf libxcb1-dev libxcb-damage0-dev postgresql-client linux-perf)
fi

missing=()
for pkg in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
    [ "$status" = "install ok installed" ] || missing+=("$pkg")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" != 0 ]; then
    echo "Missing packages: ${missing[*]} (run as root to install them)" >&2
    exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
