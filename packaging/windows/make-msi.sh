#!/usr/bin/env bash
# Makes the Windows Installer package, OUT_DIR/quarvel-VERSION.msi, from a cross build (quarvel.exe and
# kmd.exe) with wixl (Debian package wixl) and msibuild (msitools). Prints the package's path.
# Usage: packaging/windows/make-msi.sh BUILD_WIN_DIR OUT_DIR VERSION README LICENSE
set -euo pipefail

fail() { echo "make-msi: $*" >&2; exit 1; }
[ $# -eq 5 ] || { echo "usage: $0 BUILD_WIN_DIR OUT_DIR VERSION README LICENSE" >&2; exit 2; }
build=$1 out=$2 version=$3 readme=$4 license=$5
here=$(cd "$(dirname "$0")" && pwd)
icon=$here/../../src/gui/win32/quarvel.ico
# The package's upgrade code (quarvel.wxs), the namespace of its product codes.
upgrade_code=D20A762C-3324-461E-9E3B-8EABCBA9AC8A

# A product version is major.minor.build, at most 255.255.65535; upgrades compare all three.
[[ $version =~ ^([0-9]+)\.([0-9]+)\.([0-9]+)$ ]] || fail "VERSION must be x.y.z (numbers), not '$version'"
[ "${BASH_REMATCH[1]}" -le 255 ] && [ "${BASH_REMATCH[2]}" -le 255 ] && [ "${BASH_REMATCH[3]}" -le 65535 ] ||
  fail "VERSION $version is out of range (at most 255.255.65535)"
command -v wixl >/dev/null || fail "wixl not found (apt-get install wixl)"
command -v msibuild >/dev/null && command -v msiinfo >/dev/null || fail "msibuild not found (apt-get install msitools)"
for f in "$build/src/gui/win32/quarvel.exe" "$build/src/kmd.exe" "$readme" "$license" "$icon"; do
  [ -f "$f" ] || fail "missing $f"
done

# A name-based (SHA-1) UUID of NAME in the namespace NAMESPACE, upper case.
uuid5() {
  local hex
  hex=$( { printf "$(printf '%s' "${1//-/}" | sed 's/../\\x&/g')"; printf '%s' "$2"; } | sha1sum | cut -c1-32)
  hex=${hex:0:12}5${hex:13:3}$(printf '%x' $(((0x${hex:16:1} & 3) | 8)))${hex:17:15}
  hex=${hex^^}
  echo "${hex:0:8}-${hex:8:4}-${hex:12:4}-${hex:16:4}-${hex:20:12}"
}
product_code=$(uuid5 "$upgrade_code" "quarvel $version")

# wixl finds files by relative names only, and leaves a temporary file in its working folder: it runs
# in a folder of ours that holds every file under the name it is installed with.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$build/src/gui/win32/quarvel.exe" "$build/src/kmd.exe" "$icon" "$work/"
cp "$readme" "$work/README.md"
cp "$license" "$work/LICENSE.txt"

mkdir -p "$out"
msi="$(cd "$out" && pwd)/quarvel-$version.msi"
# The registry values hold Japanese text. libmsi converts every string to the host's Windows code page,
# which it guesses from WINDOWS_LANGUAGE or the locale (1252 without either), and wixl never sets the
# database's own: with 1252 wixl crashes on a string that mixes ASCII and Japanese and silently drops
# one that is Japanese only. Code page 932 both times, and recorded in the database, so that Windows
# Installer reads the strings as 932 whatever the system's code page.
(cd "$work" && WINDOWS_LANGUAGE=ja wixl -a x64 -D Version="$version" -D ProductCode="$product_code" \
  -o quarvel.msi "$here/quarvel.wxs" 2>wixl.log) || { cat "$work/wixl.log" >&2; fail "wixl failed"; }
# wixl says "unimplemented" of a shortcut that is not advertised, and writes it right all the same.
grep -v 'builder.vala:[0-9]*: unimplemented' "$work/wixl.log" >&2 || true
printf '\r\n\r\n932\t_ForceCodepage\r\n' >"$work/_ForceCodepage.idt"
(cd "$work" && WINDOWS_LANGUAGE=ja msibuild quarvel.msi -i _ForceCodepage.idt) ||
  fail "msibuild could not set the package's code page"

# What Windows Installer will read: the code page and the Japanese text as written.
[ "$(msiinfo export "$work/quarvel.msi" _ForceCodepage | tr -d '\r' | sed -n 's/\t_ForceCodepage$//p')" = 932 ] ||
  fail "the package's code page is not 932"
msiinfo export "$work/quarvel.msi" Registry | grep -F 'Velmo差分ﾌｧｲﾙ' >/dev/null ||
  fail "the package lost the file type's Japanese description"
mv -f "$work/quarvel.msi" "$msi"
echo "$msi"
