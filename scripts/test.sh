#!/usr/bin/env bash
# The test command: installs what is missing, builds, and runs every test on
# every database backend; then builds the suite again with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs it once more, and the widget-free core's
# tests with ThreadSanitizer. VELMOOR_SANITIZE=0 skips the sanitizer passes,
# VELMOOR_SANITIZE=only runs just those. Last comes the Windows build
# (scripts/windows.sh): velmoor.exe, the zip, the installer, and their tests
# under wine; VELMOOR_WINDOWS=0 skips it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
builds=("$root/build" "$root/build-sanitize" "$root/build-tsan")

# Stops the test servers a build folder's tests start (CMake lists them in
# test-servers there) and removes their folders: after every run, passing,
# failing or interrupted, and before each pass, for what a killed run left.
stop_servers() {
    local script dir
    [ -f "$1/test-servers" ] || return 0
    while read -r script dir; do
        [ -n "$dir" ] || continue
        "$script" stop "$dir" >/dev/null 2>&1 || true
        rm -rf "$dir"
    done <"$1/test-servers"
}
runtime=
finish() {
    local build
    for build in "${builds[@]}"; do stop_servers "$build"; done
    [ -z "$runtime" ] || rm -rf "$runtime"
}
trap finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

"$root/scripts/install-deps.sh" test

# Qt wants a private runtime folder; a root login often has none. In the
# build folder, so that a killed run leaves nothing elsewhere.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    runtime=${builds[0]}/xdg-runtime-test
    rm -rf "$runtime"
    mkdir -p -m 0700 "$runtime"
    export XDG_RUNTIME_DIR=$runtime
fi

pass() { # build folder, then CMake options
    local build=$1
    shift
    stop_servers "$build"
    cmake -S "$root" -B "$build" "$@" >/dev/null
    cmake --build "$build" -j "$(nproc)"
    (cd "$build" && ctest -j "$(nproc)" --output-on-failure --timeout 600)
}

mode=${VELMOOR_SANITIZE:-1}
if [ "$mode" != only ]; then
    echo "== Build and tests =="
    pass "${builds[0]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
if [ "$mode" != 0 ]; then
    echo "== Build and tests under AddressSanitizer and UndefinedBehaviorSanitizer =="
    pass "${builds[1]}" -DCMAKE_BUILD_TYPE=Debug -DVELMOOR_SANITIZE=ON
    echo "== The core's tests under ThreadSanitizer =="
    pass "${builds[2]}" -DCMAKE_BUILD_TYPE=Debug -DVELMOOR_TSAN=ON
fi
if [ "$mode" != only ] && [ "${VELMOOR_WINDOWS:-1}" != 0 ]; then
    echo "== Windows build, zip, installer and tests under wine =="
    "$root/scripts/windows.sh" test
fi
