#!/usr/bin/env bash
# Builds the Debian package with CPack into a folder of its own and checks its
# control fields and contents with dpkg-deb. Installs nothing.
# Usage: package-check.sh BUILD_FOLDER OUTPUT_FOLDER VERSION
set -euo pipefail
build=$1 out=$2 version=$3
id=org.velmoor.Velmoor
rm -rf "$out"
mkdir -p "$out/tmp"
# dpkg-deb and CPack's tools keep their scratch folders here, not in /tmp.
export TMPDIR=$out/tmp
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 ||
    { cat "$out/cpack.log" >&2; exit 1; }
shopt -s nullglob
debs=("$out"/velmoor_*.deb)
[ ${#debs[@]} -eq 1 ] || { echo "expected one velmoor_*.deb in $out, found ${#debs[@]}" >&2; exit 1; }
deb=${debs[0]}
arch=$(dpkg --print-architecture)
[ "$(basename "$deb")" = "velmoor_${version}_$arch.deb" ] || { echo "file name: $deb" >&2; exit 1; }

fail=0
field() { dpkg-deb -f "$deb" "$1"; }
expect() { # what, text, pattern
    if ! grep -Eq -- "$3" <<<"$2"; then echo "$1: '$2' lacks $3" >&2; fail=1; fi
}
expect Package "$(field Package)" '^velmoor$'
expect Version "$(field Version)" "^${version//./\\.}$"
expect Architecture "$(field Architecture)" "^$arch$"
expect Maintainer "$(field Maintainer)" '.+<.+>'
# sed reads to the end: a reader that stops early (head) kills dpkg-deb with
# SIGPIPE, which leaves its scratch folder behind.
expect Description "$(field Description | sed -n 1p)" '^maintains archive paths in the table tblArchivepathes'
expect Description "$(field Description | sed -n 2p)" '^ An operator types'
depends=$(field Depends)
# From the shared-library scan:
for pkg in libc6 libstdc\\+\\+6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6sql6 libodbc2; do
    expect Depends "$depends" "(^|, )$pkg( \\(|,|$)"
done
# Added by hand, which the scan cannot see:
for pkg in libqt6sql6-odbc qt6-qpa-plugins unixodbc; do
    expect Depends "$depends" "(^|, )$pkg(,|$)"
done
expect Recommends "$(field Recommends)" '^tdsodbc$'

contents=$(dpkg-deb -c "$deb")
for path in ./usr/bin/velmoor ./usr/share/applications/$id.desktop \
    ./usr/share/metainfo/$id.metainfo.xml ./usr/share/icons/hicolor/256x256/apps/$id.png; do
    expect contents "$(grep -F " $path" <<<"$contents" || true)" "$path\$"
done
expect "mode of velmoor" "$(grep -F ' ./usr/bin/velmoor' <<<"$contents" || true)" '^-rwxr-xr-x root/root'
# Stripped, so no build-folder path or debug section travels in the package.
dpkg-deb -x "$deb" "$out/root"
expect "file velmoor" "$(file -b "$out/root/usr/bin/velmoor")" 'ELF 64-bit .*, stripped$'
desktop-file-validate "$out/root/usr/share/applications/$id.desktop" || fail=1
[ $fail = 0 ] || exit 1
echo "package $(basename "$deb") ok: $(dpkg-deb -c "$deb" | wc -l) entries; Depends: $depends"
