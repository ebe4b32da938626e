#!/usr/bin/env bash
# Installs the Debian 12 packages Velmoor needs that are not there yet.
# Usage: install-deps.sh run|test|screenshots|bench|windows
# Says what it does, a line per step, and leaves apt's own progress visible.
set -euo pipefail
purpose=${1:-test}

packages=(cmake g++ make qt6-base-dev libqt6sql6-odbc unixodbc-dev unixodbc libsqliteodbc)
if [ "$purpose" = test ] || [ "$purpose" = bench ]; then
    # python3 runs the TDS test server.
    packages+=(odbc-postgresql postgresql tdsodbc python3 xvfb xauth openbox xdotool sqlite3)
    # Install and package tests: validators, dpkg-shlibdeps, file.
    packages+=(desktop-file-utils appstream dpkg-dev file)
    # The locale tests run under a Latin-1 session: localedef's sources.
    packages+=(locales)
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

# A Latin-1 locale for the tests, generated where missing (test only).
latin1=de_DE.ISO-8859-1
need_latin1() {
    [ "$purpose" = test ] && ! locale -a 2>/dev/null | grep -qix 'de_DE\.iso88591'
}

missing=()
for pkg in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
    [ "$status" = "install ok installed" ] || missing+=("$pkg")
done
[ ${#missing[@]} -eq 0 ] && ! need_latin1 && exit 0

if [ "$(id -u)" != 0 ]; then
    [ ${#missing[@]} -eq 0 ] || echo "Missing packages: ${missing[*]}" >&2
    need_latin1 && echo "Missing locale: $latin1" >&2
    echo "(run as root to install them)" >&2
    exit 1
fi
if [ ${#missing[@]} -ne 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    echo "install-deps: ${#missing[@]} Debian packages are missing: ${missing[*]}"
    echo "install-deps: step 1 of 2, reading the package lists (apt-get update)"
    apt-get update -q
    echo "install-deps: step 2 of 2, downloading and installing ${#missing[@]} packages (apt-get install)"
    apt-get install -y -q --no-install-recommends "${missing[@]}"
    echo "install-deps: packages installed"
fi
if need_latin1; then
    echo "install-deps: generating the locale $latin1 for the tests (localedef)"
    localedef -i de_DE -f ISO-8859-1 "$latin1"
fi
