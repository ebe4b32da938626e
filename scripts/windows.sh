#!/usr/bin/env bash
# Velmoor for Windows, cross-built on this machine (Debian 12) with mingw-w64
# against a Qt kit for Windows, and tested under wine.
# Usage: scripts/windows.sh [build|package|test]
#   build    velmoor.exe and the tests' programs, in build-windows/
#   package  build, then build-windows/velmoor-VERSION-win64.zip and
#            build-windows/velmoor-VERSION-win64-setup.exe (the default)
#   test     package, then every Windows test under wine (CTest)
# The Qt kit is unpacked once into a cache folder, from
# ../shared/toolchains/qt6.4.2-mingw-w64-x86_64.tar.xz when it is there; else it
# is made from Debian's Qt source with scripts/qt-windows-kit.sh (about 15
# minutes on 2 cores, once).
#   VELMOOR_CACHE          the cache folder (default ~/.cache/velmoor)
#   VELMOOR_QT_KIT_TARBALL the kit's tarball (default above)
#   VELMOOR_WINDOWS_BUILD  the build folder (default build-windows/)
#   VELMOOR_WINE_ALL=1     test also what takes minutes under wine (label wine_long)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
step=${1:-package}
case $step in build | package | test) ;; *)
    echo "usage: scripts/windows.sh [build|package|test]" >&2
    exit 2
    ;;
esac
# A bare session (env -i, some service managers) has no HOME; wine and the
# cache below need one: the user's own, from the password database.
export HOME=${HOME:-~}
cache=${VELMOOR_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/velmoor}
kit=$cache/qt6-mingw
tarball=${VELMOOR_QT_KIT_TARBALL:-$root/../shared/toolchains/qt6.4.2-mingw-w64-x86_64.tar.xz}
build=${VELMOOR_WINDOWS_BUILD:-$root/build-windows}

"$root/scripts/install-deps.sh" windows

if [ ! -f "$kit/lib/cmake/Qt6/Qt6Config.cmake" ]; then
    mkdir -p "$cache"
    if [ -f "$tarball" ]; then
        echo "Unpacking the Qt kit for Windows into $cache"
        tar -C "$cache" -xJf "$tarball"
    else
        echo "No Qt kit at $tarball: making it in $cache (about 15 minutes on 2 cores)"
        WORK=$cache/qt-kit-work PREFIX=$kit JOBS=$(nproc) "$root/scripts/qt-windows-kit.sh" \
            deps fetch prepare configure build install
        rm -rf "$cache/qt-kit-work"
    fi
fi

cmake -G Ninja -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
    -DVELMOOR_QT_KIT="$kit" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)"
[ "$step" = build ] && exit 0

(cd "$build" && cpack >/dev/null)
ls -l "$build"/velmoor-*-win64.zip "$build"/velmoor-*-win64-setup.exe
[ "$step" = package ] && exit 0

"$root/scripts/install-deps.sh" test
# What a test killed at its timeout leaves: its wine prefix, wine's server
# and the private X server (cmake/wine-session.sh). Before the tests and after.
stale_runs() {
    local run xvfb
    for run in "${TMPDIR:-/tmp}"/velmoor-wine.* "${TMPDIR:-/tmp}"/velmoor-installer.*; do
        [ -d "$run" ] || continue
        TMPDIR=$run/tmp WINEPREFIX=$run/prefix wineserver -k 2>/dev/null || true
        xvfb=$(cat "$run/xvfb.pid" 2>/dev/null || true)
        if [ -n "$xvfb" ] && [ "$(cat "/proc/$xvfb/comm" 2>/dev/null)" = Xvfb ]; then
            kill "$xvfb" 2>/dev/null || true
        fi
        rm -rf "$run"
    done
}
stale_runs
trap stale_runs EXIT
long=(-LE wine_long)
[ "${VELMOOR_WINE_ALL:-0}" = 1 ] && long=()
(cd "$build" && ctest -j "$(nproc)" --output-on-failure --timeout 600 "${long[@]}")
