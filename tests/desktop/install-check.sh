#!/usr/bin/env bash
# cmake --install into a fresh prefix; the exact file list, then the validators
# on the installed .desktop entry and metainfo file, and the icon sizes.
# Usage: install-check.sh BUILD_FOLDER PREFIX
set -euo pipefail
build=$1 prefix=$2
id=org.velmoor.Velmoor
rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null

expected=$(sort <<LIST
bin/velmoor
share/applications/$id.desktop
share/icons/hicolor/128x128/apps/$id.png
share/icons/hicolor/256x256/apps/$id.png
share/icons/hicolor/32x32/apps/$id.png
share/icons/hicolor/48x48/apps/$id.png
share/icons/hicolor/64x64/apps/$id.png
share/metainfo/$id.metainfo.xml
LIST
)
actual=$(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | sort)
if [ "$actual" != "$expected" ]; then
    echo "installed files differ from the expected list:" >&2
    diff <(echo "$expected") <(echo "$actual") >&2 || true
    exit 1
fi
[ -x "$prefix/bin/velmoor" ] || { echo "bin/velmoor is not executable" >&2; exit 1; }

desktop-file-validate "$prefix/share/applications/$id.desktop"
appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml"

for size in 32 48 64 128 256; do
    info=$(file -b "$prefix/share/icons/hicolor/${size}x$size/apps/$id.png")
    case $info in
    "PNG image data, $size x $size,"*) ;;
    *) echo "icon ${size}x$size: $info" >&2; exit 1 ;;
    esac
done

# The installed program answers from where it was put.
"$prefix/bin/velmoor" --version | grep -qx 'Velmoor [0-9.]*'
echo "installed and valid: $(echo "$actual" | wc -l) files"
