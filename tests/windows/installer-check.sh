#!/usr/bin/env bash
# The Windows installer under wine: a silent install (/S) puts velmoor.exe and
# what it loads into Program Files with a Start menu entry and an uninstaller;
# the installed program starts and shows its window; a silent uninstall takes
# the program's files away again.
# Usage: installer-check.sh SETUP.EXE
set -euo pipefail
setup=$1
[ -f "$setup" ] || { echo "no installer at $setup (cpack in the build folder makes it)"; exit 1; }
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# shellcheck source-path=SCRIPTDIR/../../cmake
source "$(dirname "${BASH_SOURCE[0]}")/../../cmake/wine-session.sh"
wine_session_begin velmoor-installer
work=$WINE_SESSION
# An X server of this check's own, there before wine's first process: the
# prefix's desktop takes the display it finds then.
wine_session_xvfb
export WINEPREFIX=$work/prefix
wineboot -i >/dev/null 2>&1
wineserver -w

fail() { echo "FAIL: $*"; exit 1; }
drive=$WINEPREFIX/drive_c
dir="$drive/Program Files/Velmoor"

wine "$setup" /S
wineserver -w
for file in velmoor.exe Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll Qt6Sql.dll libstdc++-6.dll \
    libgcc_s_seh-1.dll libwinpthread-1.dll platforms/qwindows.dll \
    styles/qwindowsvistastyle.dll sqldrivers/qsqlodbc.dll Uninstall.exe; do
    [ -f "$dir/$file" ] || fail "not installed: Program Files/Velmoor/$file"
done
echo "installed into Program Files/Velmoor"
entry=$(find "$drive" -path '*Start Menu/Programs/*' -iname 'Velmoor.lnk' | head -n1)
[ -n "$entry" ] || fail "no Start menu entry Velmoor.lnk"
echo "Start menu entry: ${entry#"$drive"/}"
wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Velmoor' >/dev/null 2>&1 ||
    fail "no uninstall entry in the registry"

# The installed program opens its window on this check's own X server.
wine "C:\\Program Files\\Velmoor\\velmoor.exe" >"$work/program.log" 2>&1 &
program=$!
shown=
for _ in $(seq 120); do
    if xwininfo -root -tree 2>/dev/null | grep -q '"Velmoor"'; then shown=1; break; fi
    kill -0 "$program" 2>/dev/null || break
    sleep 0.5
done
[ -n "$shown" ] || { cat "$work/program.log"; fail "the installed program showed no window"; }
echo "the installed program shows its window"
wineserver -k
wait "$program" 2>/dev/null || true

wine "C:\\Program Files\\Velmoor\\Uninstall.exe" /S
wineserver -w
left=$(find "$dir" -type f 2>/dev/null || true)
[ -z "$left" ] || fail "left after uninstalling: $left"
[ -z "$(find "$drive" -path '*Start Menu/Programs/*' -iname 'Velmoor.lnk')" ] ||
    fail "the Start menu entry is still there"
echo "uninstalled: no file of the program is left"
