#!/usr/bin/env bash
# The test command: installs what is missing, builds, and runs every test on
# every database backend; then builds the suite again with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs it once more, and the widget-free core's
# tests with ThreadSanitizer; last, the Windows build (scripts/windows.sh) and
# its tests under wine. VELMOOR_SANITIZE=0 skips the sanitizer passes,
# VELMOOR_SANITIZE=only runs just those.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" test

pass() { # build folder, then CMake options
    local build=$1
    shift
    cmake -S "$root" -B "$build" "$@" >/dev/null
    cmake --build "$build" -j "$(nproc)"
    (cd "$build" && ctest -j "$(nproc)" --output-on-failure --timeout 600)
}

mode=${VELMOOR_SANITIZE:-1}
if [ "$mode" != only ]; then
    echo "== Build and tests =="
    pass "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
if [ "$mode" != 0 ]; then
    echo "== Build and tests under AddressSanitizer and UndefinedBehaviorSanitizer =="
    pass "$root/build-sanitize" -DCMAKE_BUILD_TYPE=Debug -DVELMOOR_SANITIZE=ON
    echo "== The core's tests under ThreadSanitizer =="
    pass "$root/build-tsan" -DCMAKE_BUILD_TYPE=Debug -DVELMOOR_TSAN=ON
fi
# VELMOOR_WINDOWS=0 skips the Windows stage.
if [ "$mode" != only ] && [ "${VELMOOR_WINDOWS:-1}" != 0 ]; then
    echo "== Windows build, zip, installer and tests under wine =="
    "$root/scripts/windows.sh" test
fi
