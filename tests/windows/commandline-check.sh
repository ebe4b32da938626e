#!/usr/bin/env bash
# --help, --version and a wrong argument of velmoor.exe, a program with windows
# and no console: with its output redirected (a script, a pipe) the text goes
# there; started with no output at all (from Explorer, a shortcut) it shows in
# a message box, which the user closes.
# Usage: commandline-check.sh WINE_RUN KIT VELMOOR_EXE VERSION (WINE_RUN: cmake/wine-run.sh)
set -uo pipefail
wine_run=$1 kit=$2 exe=$3 version=$4
run=("$wine_run" "$kit" "$exe")
work=$(mktemp -d "${TMPDIR:-/tmp}/velmoor-commandline.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# argument | exit code | where the text goes | a text it holds (lines end in
# CR LF, as Windows' own programs write them)
cases=(
    "--version|0|stdout|Velmoor $version"
    "--help|0|stdout|to %LOCALAPPDATA%\\Velmoor\\Logs\\Error.log."
    "-h|0|stdout|Usage: velmoor [--help | --version]"
    "--bogus|2|stderr|velmoor: unknown argument '--bogus' (try 'velmoor --help')"
)
for case in "${cases[@]}"; do
    IFS='|' read -r argument code stream line <<<"$case"
    "${run[@]}" "$argument" >"$work/stdout" 2>"$work/stderr"
    rc=$?
    [ "$rc" = "$code" ] || fail "$argument: exit code $rc, expected $code"
    grep -qF -- "$line"$'\r' "$work/$stream" ||
        fail "$argument: no '$line' ending a line on $stream: $(cat "$work/$stream")"
    other=stdout
    [ "$stream" = stdout ] && other=stderr
    [ ! -s "$work/$other" ] || fail "$argument: unexpected $other: $(cat "$work/$other")"
done

# Started by the shell of Windows (start, as Explorer would), the program has
# no output to write to: a message box on the display, with the version.
Xvfb -displayfd 8 -screen 0 1024x768x24 -nolisten tcp 8>"$work/display" >/dev/null 2>&1 &
xpid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(head -n1 "$work/display")
("$wine_run" "$kit" start /wait /unix "$exe" --version >"$work/boxout" 2>&1
    echo $? >"$work/boxrc") &
starter=$!
box=
for _ in $(seq 120); do
    box=$(xdotool search --name '^Velmoor$' 2>/dev/null | head -n1)
    [ -n "$box" ] && break
    sleep 0.5
done
if [ -z "$box" ]; then
    fail "--version with no output showed no message box: $(cat "$work/boxout")"
else
    xdotool windowactivate --sync "$box" key Return >/dev/null 2>&1 ||
        xdotool key --window "$box" Return >/dev/null 2>&1
fi
wait "$starter"
[ "$(cat "$work/boxrc" 2>/dev/null)" = 0 ] || fail "--version in a message box: exit code $(cat "$work/boxrc")"
kill "$xpid" 2>/dev/null
[ "$failures" = 0 ] && echo "all command-line cases passed"
exit $((failures > 0))
