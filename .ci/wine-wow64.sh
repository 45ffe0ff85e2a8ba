#!/usr/bin/env bash
# Usage: .ci/wine-wow64.sh DIR
#
# Makes wine64 run 32-bit Windows programs on a machine with no 32-bit Linux code (no
# wine32): Wine's WoW64 mode needs only wine's 32-bit Windows DLLs, which Debian ships in
# libwine:i386. This fetches that package, of exactly the installed libwine's version,
# through an apt configuration of its own in DIR (the system's apt and dpkg are left alone:
# no i386 architecture is added), unpacks the DLLs into DIR once, and prints the directory
# to put in WINEDLLPATH. A second run finds them there and only prints it.
#
# Then, with WINEDLLPATH set, make the prefix before anything 32-bit runs in it (a prefix
# made without the DLLs lacks its 32-bit system directory):
#     export WINEDLLPATH=$(.ci/wine-wow64.sh DIR) WINEPREFIX=... WINEDEBUG=-all
#     /usr/lib/wine/wine64 wineboot --init
set -euo pipefail

die() {
    echo "wine-wow64.sh: $*" >&2
    exit 1
}
[ $# -eq 1 ] && [ -n "$1" ] || die "usage: $0 DIR"
mkdir -p "$1" || die "cannot make $1"
dir=$(cd "$1" && pwd)

version=$(dpkg-query -W -f='${Version}' libwine 2>/dev/null) ||
    die "libwine is not installed (Debian: apt-get install wine wine64)"
[ -x /usr/lib/wine/wine64 ] || die "no /usr/lib/wine/wine64 (Debian package wine64)"

dll_path=$dir/usr/lib/i386-linux-gnu/wine
stamp=$dir/libwine-i386.version
if [ -f "$dll_path/i386-windows/ntdll.dll" ] && [ "$(cat "$stamp" 2>/dev/null)" = "$version" ]; then
    echo "$dll_path"
    exit 0
fi

# A package already in DIR (one fetched before, or put there by hand) is used if it is the
# right one: the DLLs must be of the same build as the installed wine64.
right="Package: libwine Architecture: i386 Version: $version"
fields() { dpkg-deb -f "$1" Package Architecture Version 2>/dev/null | paste -sd ' '; }
deb=$(find "$dir" -maxdepth 1 -name 'libwine_*_i386.deb' | head -n 1)
if [ -n "$deb" ] && [ "$(fields "$deb")" != "$right" ]; then
    echo "wine-wow64.sh: $deb is not libwine i386 $version; fetching that" >&2
    rm -f "$deb"
    deb=
fi
if [ -z "$deb" ]; then
    echo "wine-wow64.sh: fetching libwine:i386 $version into $dir" >&2
    mkdir -p "$dir/apt/lists/partial" "$dir/apt/archives/partial"
    cat >"$dir/apt.conf" <<END
APT::Architectures { "amd64"; "i386"; };
Dir::State::Lists "$dir/apt/lists";
Dir::Cache "$dir/apt";
END
    export APT_CONFIG=$dir/apt.conf
    apt-get -qq update >&2 || die "apt-get update failed (see above)"
    (cd "$dir" && apt-get -qq download "libwine:i386=$version" >&2) ||
        die "cannot download libwine:i386 $version: if the archive no longer holds the" \
            "version installed here, upgrade wine so that both match"
    deb=$(find "$dir" -maxdepth 1 -name 'libwine_*_i386.deb' | head -n 1)
    [ -n "$deb" ] || die "apt-get download left no libwine_*_i386.deb in $dir"
    got=$(fields "$deb")
    [ "$got" = "$right" ] || die "$deb holds \"$got\", not libwine i386 $version"
fi

# Only the Windows DLLs (PE files); the 32-bit Linux parts could not run here anyway.
rm -rf "$dir/usr"
dpkg-deb --fsys-tarfile "$deb" | tar -x -C "$dir" ./usr/lib/i386-linux-gnu/wine/i386-windows ||
    die "cannot unpack $deb"
[ -f "$dll_path/i386-windows/ntdll.dll" ] || die "$deb holds no i386-windows/ntdll.dll"
echo "$version" >"$stamp"
rm -rf "$deb" "$dir/apt" "$dir/apt.conf"
echo "$dll_path"
