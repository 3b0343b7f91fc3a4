#!/usr/bin/env bash
# The Windows Installer package under Wine, in a fresh prefix and the Japanese locale (code page 932):
# a silent per-machine installation, its files, shortcut and registry entries; a diff in a folder
# named with a space and Japanese opened through the shell itself (wine start, which follows the
# classes of the machine), read from outside by shell_open_probe.exe; a silent uninstallation and what
# it leaves; then an upgrade to a newer package, a refused downgrade and the last uninstallation.
# Usage: tests/windows_msi_test.sh MSI NEWER_MSI PROBE_EXE KMD SAMPLE_DIFF
#   MSI and NEWER_MSI are quarvel-VERSION.msi, NEWER_MSI of a higher version; KMD is the native kmd,
#   which lists the diff's entries.
set -uo pipefail

if [ $# -ne 5 ]; then
  echo "usage: $0 MSI NEWER_MSI PROBE_EXE KMD SAMPLE_DIFF" >&2
  exit 2
fi
# The programs show windows: without a display, a virtual one.
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi

msi=$(realpath "$1") newer=$(realpath "$2") probe=$(realpath "$3") kmd=$(realpath "$4") sample=$(realpath "$5")
started=$SECONDS
failures=0

fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
fatal() { echo "FAIL: $*" >&2; echo "windows msi test: stopped after $((SECONDS - started)) s" >&2; exit 1; }
# check WHAT GOT WANTED
check() { [ "$2" = "$3" ] || fail "$1: got '$2', wanted '$3'"; }

locale -a 2>/dev/null | grep -i '^ja_JP\.utf-\?8$' >/dev/null ||
  fatal "the ja_JP.UTF-8 locale is missing (localedef -i ja_JP -f UTF-8 ja_JP.UTF-8)"
for f in "$msi" "$newer" "$probe" "$kmd" "$sample"; do [ -f "$f" ] || fatal "missing $f"; done
for tool in msiinfo msiextract; do command -v $tool >/dev/null || fatal "$tool not found (apt-get install msitools)"; done
msi_version() { basename "$1" | sed -n 's/^quarvel-\([0-9.]*\)\.msi$/\1/p'; }
version=$(msi_version "$msi") new_version=$(msi_version "$newer")
[ -n "$version" ] && [ -n "$new_version" ] || fatal "the packages must be named quarvel-VERSION.msi"

# A property of a package (the database read from outside, as wixl wrote it).
msi_property() { msiinfo export "$1" Property | tr -d '\r' | sed -n "s/^$2\t//p"; }
upgrade_code=$(msi_property "$msi" UpgradeCode)
product=$(msi_property "$msi" ProductCode)
new_product=$(msi_property "$newer" ProductCode)
[ -n "$upgrade_code" ] && [ -n "$product" ] && [ -n "$new_product" ] || fatal "the packages have no product or upgrade code"
check "the newer package's upgrade code" "$(msi_property "$newer" UpgradeCode)" "$upgrade_code"
[ "$product" != "$new_product" ] || fail "both packages have the product code $product"

# What each package holds, to compare with what it installs.
contents=$(mktemp -d /tmp/quarvel-msi-contents.XXXXXX)
(cd "$contents" && mkdir old new && (cd old && msiextract "$msi" >/dev/null) && (cd new && msiextract "$newer" >/dev/null)) ||
  fatal "msiextract could not read the packages"

# A prefix of its own, removed at the end with its server. winemenubuilder would copy the shortcut
# and the file type into the host's desktop menus: it stays off.
prefix=$(mktemp -d /tmp/quarvel-msi-test.XXXXXX)
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
cleanup() {
  wineserver -k 2>/dev/null
  wineserver -w 2>/dev/null
  rm -rf "$prefix" "$contents"
}
trap cleanup EXIT

# One server for the prefix's life, started before the prefix is made, as the Windows suite does.
wineserver -p </dev/null >"$prefix/wineserver.log" 2>&1 || fatal "wineserver did not start"
LANG=C.UTF-8 wine wineboot </dev/null >"$prefix/wineboot.log" 2>&1 || fatal "wineboot failed: $(cat "$prefix/wineboot.log")"
# The dialogs' Japanese font from the host, and title bars without a window manager, as the rest of
# the Windows suite has them.
. "$(dirname "$0")/../tools/windows-suite.sh"
wine_gui_settings
export LANG=ja_JP.UTF-8
unset LC_ALL

# Wine's console programs write code page 932 here.
wtext() { wine "$@" </dev/null 2>/dev/null | iconv -f CP932 -t UTF-8 | tr -d '\r'; }
win_env() { wtext cmd /c echo "%$1%"; }
unix_path() { wine winepath -u "$1" 2>/dev/null | tr -d '\r'; }
win_path() { wine winepath -w "$1" 2>/dev/null | tr -d '\r'; }
# A value of a registry key (VALUE empty: the default one); nothing and status 1 when missing.
reg_value() {
  local out
  if [ -z "$2" ]; then out=$(wtext reg query "$1" /ve) || return 1; else out=$(wtext reg query "$1" /v "$2") || return 1; fi
  printf '%s\n' "$out" | sed -n 's/^    .*    REG_[A-Z_]*    //p' | head -n 1
}
key_exists() { wine reg query "$1" </dev/null >/dev/null 2>&1; }
value_exists() { wine reg query "$1" /v "$2" </dev/null >/dev/null 2>&1; }
# A registry tree, to compare before and after. Windows Installer's own keys, which every Windows has
# and Wine makes at the first installation, are left out while they are empty.
tree() {
  wtext reg query "$1" /s |
    awk 'BEGIN { RS = ""; ORS = "\n\n" } !/^HKEY_LOCAL_MACHINE\\Software\\Classes\\Installer(\\(Features|Products|UpgradeCodes))?$/'
}

# Windows Installer keeps a GUID in its registry "packed": the hex digits of the first three groups
# reversed, those of each later byte swapped. The packing is its own inverse.
packed() {
  local g=${1//[\{\}-]/} out='' i
  g=${g^^}
  for ((i = 7; i >= 0; i--)); do out+=${g:i:1}; done
  for ((i = 11; i >= 8; i--)); do out+=${g:i:1}; done
  for ((i = 15; i >= 12; i--)); do out+=${g:i:1}; done
  for ((i = 16; i < 32; i += 2)); do out+=${g:i+1:1}${g:i:1}; done
  echo "$out"
}
unpacked() { local g; g=$(packed "$1"); echo "{${g:0:8}-${g:8:4}-${g:12:4}-${g:16:4}-${g:20:12}}"; }
# The products installed under our upgrade code (as product codes), one a line.
upgrade_products() {
  wtext reg query "$upgrade_key" | sed -n 's/^    \([0-9A-F]\{32\}\)    REG_SZ.*$/\1/p' |
    while read -r p; do unpacked "$p"; done
}
# The keys of the list of installed programs whose DisplayName is Quarvel, one a line.
quarvel_entries() {
  tree "$uninstall_root" | awk '/^HKEY_/ { key = $0 } /^    DisplayName    REG_SZ    Quarvel$/ { print key }'
}

classes='HKLM\Software\Classes'
user_classes='HKCU\Software\Classes'
uninstall_root='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
upgrade_key="$classes\\Installer\\UpgradeCodes\\$(packed "$upgrade_code")"
class_id='{6F1C2A4E-8B3D-4E57-9A60-2D7C5B1E3F48}'
installed_files=$'LICENSE.txt\nREADME.md\nkmd.exe\nquarvel.exe'

windir='C:\Program Files\Quarvel'
winexe="$windir\\quarvel.exe"
dir=$(unix_path "$windir")
all_programs=$(unix_path "$(win_env ProgramData)\\Microsoft\\Windows\\Start Menu\\Programs")
user_programs=$(unix_path "$(win_env APPDATA)\\Microsoft\\Windows\\Start Menu\\Programs")
[ -n "$dir" ] && [ -d "$all_programs" ] && [ -d "$user_programs" ] || fatal "the machine's folders are unknown"
shortcut="$all_programs/Quarvel.lnk"

# What others keep: a class of their own, and a value under .kmd beside the one the package writes.
# Both must survive, and the .kmd key with them.
wine reg add "$classes\\.quarveltestkeep" /ve /d "Keep.Me" /f </dev/null >/dev/null 2>&1 &&
  wine reg add "$classes\\.kmd\\OpenWithProgids" /v "Other.Document" /d "" /f </dev/null >/dev/null 2>&1 ||
  fatal "reg add failed"
classes_before=$(tree "$classes")
user_classes_before=$(tree "$user_classes")
menus_before=$(cd "$all_programs" && find . | sort; cd "$user_programs" && find . | sort)

# Runs msiexec silently with ARGS (the package last), a verbose log kept; its exit status. A status
# other than 0 prints the end of the log, unless QUIET_FAILURE is set.
n_run=0
msiexec() {
  local log=$prefix/msiexec-$((++n_run)).log rc
  wine msiexec "$@" /qn '/l*v' "$(win_path "$log")" </dev/null >/dev/null 2>&1
  rc=$?
  if [ $rc -ne 0 ] && [ -z "${QUIET_FAILURE:-}" ]; then
    echo "msiexec $* exited $rc; its log ends:" >&2
    iconv -f CP932 -t UTF-8 "$log" 2>/dev/null | tr -d '\r' | tail -n 25 >&2
  fi
  return $rc
}
# Compares the installed files with those of the package extracted into DIR.
check_files() {
  local what=$1 from=$2 f
  check "$what: the files installed" "$(cd "$dir" 2>/dev/null && ls -A | grep -vxF 'my notes.txt' | LC_ALL=C sort)" \
    "$installed_files"
  for f in $installed_files; do
    local packaged
    packaged=$(find "$from" -type f -name "$f" | head -n 1)
    [ -n "$packaged" ] && cmp -s "$packaged" "$dir/$f" || fail "$what: $f is not the package's"
  done
}
# The values the package writes under HKLM\Software\Classes.
check_registration() {
  local what=$1
  check "$what: .kmd" "$(reg_value "$classes\\.kmd" "")" "ZELT Document.1"
  check "$what: ZELT Document.1" "$(reg_value "$classes\\ZELT Document.1" "")" "Velmo差分ﾌｧｲﾙ"
  check "$what: ZELT Document.1\\CLSID" "$(reg_value "$classes\\ZELT Document.1\\CLSID" "")" "$class_id"
  check "$what: DefaultIcon" "$(reg_value "$classes\\ZELT Document.1\\DefaultIcon" "")" "\"$winexe\",1"
  check "$what: shell\\open\\command" "$(reg_value "$classes\\ZELT Document.1\\shell\\open\\command" "")" \
    "\"$winexe\" \"%1\""
  check "$what: ZELT.Application.1" "$(reg_value "$classes\\ZELT.Application.1" "")" "Velmora 差分 ツール"
  check "$what: ZELT.Application.1\\CLSID" "$(reg_value "$classes\\ZELT.Application.1\\CLSID" "")" "$class_id"
  check "$what: CLSID" "$(reg_value "$classes\\CLSID\\$class_id" "")" "Velmora 差分 ツール"
  check "$what: CLSID ProgID" "$(reg_value "$classes\\CLSID\\$class_id\\ProgID" "")" "ZELT.Application.1"
  check "$what: CLSID LocalServer32" "$(reg_value "$classes\\CLSID\\$class_id\\LocalServer32" "")" "\"$winexe\""
  value_exists "$classes\\.kmd\\OpenWithProgids" Other.Document || fail "$what: the other value under .kmd is gone"
}
# The one entry of the list of installed programs, that of PRODUCT at VERSION.
check_entry() {
  local what=$1 code=$2 ver=$3 key
  check "$what: the products of our upgrade code" "$(upgrade_products)" "$code"
  check "$what: the entries named Quarvel" "$(quarvel_entries)" "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$code"
  key="$uninstall_root\\$code"
  check "$what: DisplayVersion" "$(reg_value "$key" DisplayVersion)" "$ver"
  check "$what: Publisher" "$(reg_value "$key" Publisher)" "The Quarvel developers"
  check "$what: InstallLocation" "$(reg_value "$key" InstallLocation)" "$windir\\"
  check "$what: UninstallString" "$(reg_value "$key" UninstallString)" "MsiExec.exe /X$code"
  check "$what: NoModify" "$(reg_value "$key" NoModify)" "0x1"
  check "$what: NoRepair" "$(reg_value "$key" NoRepair)" "0x1"
}
# The shortcut of all users, naming the program; none in the user's own Start menu.
check_shortcut() {
  local what=$1
  if [ -f "$shortcut" ]; then
    # The link holds its target as ANSI and as UTF-16 text (not grep -q: pipefail would see strings' SIGPIPE).
    { strings -a "$shortcut"; strings -a -el "$shortcut"; } 2>/dev/null | grep -F "$winexe" >/dev/null ||
      fail "$what: the shortcut does not name $winexe"
  else
    fail "$what: no shortcut $shortcut"
  fi
  [ ! -e "$user_programs/Quarvel.lnk" ] || fail "$what: a shortcut in the user's own Start menu"
}
# Nothing of ours left, and everything of others as it was.
check_clean() {
  local what=$1
  check "$what: the folder" "$(cd "$dir" 2>/dev/null && ls -A)" "my notes.txt"
  [ ! -e "$shortcut" ] || fail "$what: the shortcut is left"
  local key
  for key in "$classes\\ZELT Document.1" "$classes\\ZELT.Application.1" "$classes\\CLSID\\$class_id" \
    "$upgrade_key" "$uninstall_root\\$product" "$uninstall_root\\$new_product"; do
    key_exists "$key" && fail "$what: $key is left"
  done
  [ "$(reg_value "$classes\\.kmd" "")" != "ZELT Document.1" ] || fail "$what: .kmd still names ZELT Document.1"
  check "$what: the unrelated class" "$(reg_value "$classes\\.quarveltestkeep" "")" "Keep.Me"
  local after
  after=$(tree "$classes")
  [ "$after" = "$classes_before" ] ||
    fail "$what: HKLM\\Software\\Classes differs from before: $(diff <(echo "$classes_before") <(echo "$after"))"
  after=$(tree "$user_classes")
  [ "$after" = "$user_classes_before" ] ||
    fail "$what: HKCU\\Software\\Classes differs from before: $(diff <(echo "$user_classes_before") <(echo "$after"))"
  check "$what: the Start menus" "$(cd "$all_programs" && find . | sort; cd "$user_programs" && find . | sort)" \
    "$menus_before"
}

# --- Installation ---
t=$SECONDS
msiexec /i "$(win_path "$msi")" || fatal "the installation exited $?"
echo "installed in $((SECONDS - t)) s"
[ -d "$dir" ] || fatal "nothing installed in $windir"
check_files "installed" "$contents/old"
check_shortcut "installed"
check_registration "installed"
check_entry "installed" "$product" "$version"
key_exists "$user_classes\\.kmd" && fail "installed: a per-user .kmd (the package is per machine)"
# The program started without arguments (its Start-menu shortcut) registers on every start; installed
# for every user, it must leave the user's classes alone, or they would outlive the uninstallation.
wine "$winexe" /RegServer </dev/null >/dev/null 2>&1 || fail "quarvel.exe /RegServer exited $?"
key_exists "$user_classes\\.kmd" && fail "installed: quarvel.exe /RegServer wrote a per-user .kmd over the machine's"

# --- A diff opened through the shell, from a folder whose names hold a space and Japanese ---
# The entries as kmd lists them ("   N  TITLE  (NAME, ...)"), to compare with the dialog's list.
entries=$("$kmd" show "$sample" | sed -n 's/^ *[0-9][0-9]*  \(.*\)  (.*)$/\1/p' | LC_ALL=C sort)
[ -n "$entries" ] || fatal "'kmd show' listed no entry of $sample"
windiff='C:\差分 テスト\更新 A.kmd'
diff_file=$(unix_path "$windiff")
mkdir -p "$(dirname "$diff_file")" && cp "$sample" "$diff_file" || fatal "could not copy the sample diff"
t=$SECONDS
wine start /unix "$diff_file" </dev/null >"$prefix/start.log" 2>&1 || fail "wine start exited $?: $(cat "$prefix/start.log")"
probe_out=$(timeout 120 wine "$probe" --attach "$windiff" </dev/null 2>"$prefix/probe.err" | tr -d '\r')
probe_rc=$?
echo "opened through the shell in $((SECONDS - t)) s"
probe_field() { printf '%s\n' "$probe_out" | sed -n "s/^$1: //p" | head -n 1; }
probe_failures=$failures
check "the class's command" "$(probe_field command)" "\"$winexe\" \"%1\""
check "the program the shell started" "$(probe_field program)" "$winexe"
check "the dialog's caption" "$(probe_field caption)" "Velmo 差分ファイル取込"
check "the dialog's path (control 901)" "$(probe_field path)" "$windiff"
check "the dialog's entry count (list 401)" "$(probe_field count)" "$(printf '%s\n' "$entries" | wc -l)"
check "the dialog's list lines" "$(printf '%s\n' "$probe_out" | sed -n 's/^line: //p' | LC_ALL=C sort)" "$entries"
check "the program closed on WM_CLOSE" "$(probe_field closed)" "yes"
icon_line=$(probe_field icon)
if [[ $icon_line =~ ^(.*),(-?[0-9]+)\ of\ ([0-9]+)$ ]]; then
  check "the icon's file" "${BASH_REMATCH[1]}" "$winexe"
  [ "${BASH_REMATCH[2]}" -lt "${BASH_REMATCH[3]}" ] ||
    fail "DefaultIcon names icon ${BASH_REMATCH[2]} of quarvel.exe, which has ${BASH_REMATCH[3]} icon(s)"
else
  fail "the probe gave no icon line"
fi
[ $probe_rc -eq 0 ] || fail "the probe exited $probe_rc (its messages below)"
if [ $failures -ne $probe_failures ]; then
  echo "--- the probe said:" >&2
  printf '%s\n' "$probe_out" >&2
  cat "$prefix/probe.err" >&2
  echo "---" >&2
fi

# --- Uninstallation, with a file of the user's in the folder ---
echo "user's own" >"$dir/my notes.txt"
t=$SECONDS
msiexec /x "$(win_path "$msi")" || fail "the uninstallation exited $?"
echo "uninstalled in $((SECONDS - t)) s"
check_clean "uninstalled"

# --- An upgrade to the newer package: one product left, the newer, with its files ---
msiexec /i "$(win_path "$msi")" || fatal "the second installation exited $?"
check_entry "reinstalled" "$product" "$version"
t=$SECONDS
msiexec /i "$(win_path "$newer")" || fatal "the upgrade exited $?"
echo "upgraded in $((SECONDS - t)) s"
check_entry "upgraded" "$new_product" "$new_version"
check_files "upgraded" "$contents/new"
check "upgraded: the user's file" "$(cat "$dir/my notes.txt" 2>/dev/null)" "user's own"
check_shortcut "upgraded"
check_registration "upgraded"

# An older package refuses to go over the newer and changes nothing. Wine's exit code reaches us in its
# low 8 bits: ERROR_INSTALL_FAILURE, 1603, is 67.
QUIET_FAILURE=1 msiexec /i "$(win_path "$msi")"
rc=$?
check "the older package over the newer: exit status" "$rc" "$((1603 % 256))"
# The reason: the launch condition that the newer product, found by the upgrade code, fails (Wine's log
# names the product, not the condition's message).
iconv -f CP932 -t UTF-8 "$prefix/msiexec-$n_run.log" 2>/dev/null | tr -d '\r' |
  grep -xF "Property(S): WIX_DOWNGRADE_DETECTED = $new_product" >/dev/null ||
  fail "the older package was not refused for the newer product installed"
check_entry "after the refused downgrade" "$new_product" "$new_version"
check_files "after the refused downgrade" "$contents/new"

msiexec /x "$(win_path "$newer")" || fail "the uninstallation of the newer package exited $?"
check_clean "the newer uninstalled"

if [ $failures -ne 0 ]; then
  echo "windows msi test: $failures failure(s), $((SECONDS - started)) s" >&2
  exit 1
fi
echo "windows msi test: ok, $((SECONDS - started)) s"
