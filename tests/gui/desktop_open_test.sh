#!/usr/bin/env bash
# Opens a diff as a desktop without a desktop environment opens it: a virtual display with a plain
# window manager, XDG_CURRENT_DESKTOP unset, the built quarvel registered for a temporary user alone.
# `xdg-open DIFF` (its generic mode) and `gio open DIFF` must each start the import dialog on that
# diff, in a folder named with a space and Japanese: the window's title is read from outside
# (xdotool), the diff shown and the number of lines of the command list from the program's report
# (QUARVEL_REPORT_FILE); the window is closed as a user closes it (Alt+F4 through the window manager).
# Usage: desktop_open_test.sh QUARVEL SAMPLE KMD
set -euo pipefail
quarvel=$(readlink -f "$1") sample=$2 kmd=$3
fail() { echo "FAIL: $*" >&2; exit 1; }
locale -a | grep -qix 'ja_JP\.utf-\?8' || fail "no ja_JP.UTF-8 locale (./test makes it)"
for tool in Xvfb openbox xdotool xdg-open xdg-mime mimetype gio update-mime-database update-desktop-database; do
  command -v "$tool" >/dev/null || fail "$tool is missing (./test installs it: tools/ensure-packages.sh)"
done

tmp=$(mktemp -d)
# What is still running: the display, the window manager, an opener and the program it started.
xvfb='' wm='' opener='' app=''
cleanup() {
  local p
  for p in $app $opener $wm $xvfb; do kill "$p" 2>/dev/null || true; done
  for p in $opener $wm; do wait "$p" 2>/dev/null || true; done
  rm -rf "$tmp"
}
trap cleanup EXIT
# Polls `$2...` every 50 ms until it succeeds, for at most $1 seconds.
wait_for() {
  local limit=$(($1 * 20)) n=0
  shift
  until "$@"; do
    n=$((n + 1))
    [ $n -lt $limit ] || return 1
    sleep 0.05
  done
}

# A temporary user and a system data folder of its own: no desktop environment, no session bus, no
# other program for the type.
export HOME=$tmp/home XDG_DATA_HOME=$tmp/home/data XDG_CONFIG_HOME=$tmp/home/config XDG_DATA_DIRS=$tmp/system
# A Japanese desktop: GTK writes the title's WM_NAME (which `xdotool search --name` reads) only in a
# locale whose text encoding holds it.
export DBUS_SESSION_BUS_ADDRESS=unix:path=$tmp/no-bus GIO_USE_VFS=local NO_AT_BRIDGE=1 LANG=ja_JP.UTF-8
unset LC_ALL LC_CTYPE LC_MESSAGES
unset XDG_CURRENT_DESKTOP XDG_SESSION_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID \
  MATE_DESKTOP_SESSION_ID LXQT_SESSION_CONFIG DESKTOP BROWSER WAYLAND_DISPLAY XDG_CONFIG_DIRS
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_DIRS"

folder="$tmp/差分 テスト"
diff="$folder/更新 A.kmd"
mkdir -p "$folder"
"$sample" "$tmp/old" "$tmp/new" >/dev/null
"$kmd" analyse "$tmp/old" "$tmp/new" --ext CSV,TXT -o "$diff" >/dev/null
entries=$("$kmd" show "$diff" | sed -n 's/^entries: //p')
[ -n "$entries" ] && [ "$entries" -gt 0 ] || fail "kmd show gives no entry count"

env -u DISPLAY "$quarvel" /RegServer || fail "quarvel /RegServer exited $?"
grep -qxF "Exec=$quarvel %f" "$XDG_DATA_HOME/applications/quarvel.desktop" || fail "the desktop entry names another Exec"
[ "$(xdg-mime query default application/x-velmo-kmd)" = quarvel.desktop ] || fail "xdg-mime has no program for the type"

# The display (its number from the server itself, so that parallel tests never take the same) and
# the window manager, which says it is up by running its startup command.
exec 3< <(Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp 2>"$tmp/xvfb.log" & echo "pid $!")
read -r -t 5 _ xvfb <&3 || fail "Xvfb did not start"
read -r -t 20 display <&3 || { cat "$tmp/xvfb.log" >&2; fail "Xvfb gave no display"; }
exec 3<&-
export DISPLAY=:$display
# (Its configuration and theme from the system's folders.)
XDG_CONFIG_DIRS=/etc/xdg XDG_DATA_DIRS=/usr/share openbox --sm-disable --startup "touch $tmp/wm-up" \
  >"$tmp/openbox.log" 2>&1 &
wm=$!
wait_for 20 eval '[ -e "$tmp/wm-up" ] || ! kill -0 $wm' && [ -e "$tmp/wm-up" ] ||
  { cat "$tmp/openbox.log" >&2; fail "openbox did not start"; }

# True once process $1 is gone (or a zombie: gio's child is left to whatever reaps orphans).
ended() {
  local state
  state=$(awk '$1 == "State:" { print $2 }' "/proc/$1/status" 2>/dev/null) || true
  [ -z "$state" ] || [ "$state" = Z ]
}

title='Velmo 差分ファイル取込'
# Runs the opener `$@` on the diff; quarvel must show the import dialog on it, and end when closed.
# The opener's exit code is left in $opener_rc once it ends (xdg-open waits for the program).
open_with() {
  local name=$1 report=$tmp/report-$1
  shift
  local started=$SECONDS
  QUARVEL_REPORT_FILE=$report "$@" "$diff" >"$tmp/$name.log" 2>&1 &
  opener=$!
  # The report comes once the window is up. An opener that ends first must have started the program
  # (gio ends as soon as it has, xdg-open only when the program ends): a failure is told at once.
  opener_rc=0
  wait_for 20 eval '[ -e "$report" ] || ! kill -0 $opener 2>/dev/null' || true
  if [ ! -e "$report" ] && ! kill -0 $opener 2>/dev/null; then
    wait $opener || opener_rc=$?
    opener=''
    [ $opener_rc -eq 0 ] || { cat "$tmp/$name.log" >&2; fail "$name exited $opener_rc"; }
    wait_for 20 test -e "$report" || true
  fi
  [ -e "$report" ] || { cat "$tmp/$name.log" >&2; fail "$name: no import dialog came up"; }
  local window
  window=$(timeout 20 xdotool search --sync --onlyvisible --name "^$title\$" | head -n 1) ||
    { cat "$tmp/$name.log" >&2; fail "$name: no window titled $title"; }
  [ "$(xdotool getwindowname "$window")" = "$title" ] || fail "$name: the window is titled '$(xdotool getwindowname "$window")'"
  app=$(sed -n 's/^pid=//p' "$report")
  [ "$(readlink -f "/proc/$app/exe")" = "$quarvel" ] || fail "$name: the window is not the built quarvel's"
  [ "$(xdotool getwindowpid "$window")" = "$app" ] || fail "$name: the window is not the reporting process's"
  grep -qxF "title=$title" "$report" || fail "$name: the report names another title: $(cat "$report")"
  grep -qxF "diff=$diff" "$report" || fail "$name: the dialog shows another diff: $(cat "$report")"
  grep -qxF "entries=$entries" "$report" || fail "$name: the dialog does not list the diff's $entries entries: $(cat "$report")"
  # Closed as a user closes it: the window manager's Alt+F4, to the active window.
  timeout 20 xdotool windowactivate --sync "$window" key --clearmodifiers alt+F4 || fail "$name: the window cannot be closed"
  wait_for 20 ended "$app" || fail "$name: quarvel did not end when its window was closed"
  app=''
  if [ -n "$opener" ]; then
    wait $opener || opener_rc=$?
    opener=''
  fi
  # The program's standard error is the opener's (gio does not wait for it, so its exit code is lost).
  if grep -qE 'Sanitizer|runtime error' "$tmp/$name.log"; then cat "$tmp/$name.log" >&2; fail "$name: quarvel reported errors"; fi
  echo "$name: import dialog on the diff with $entries entries, closed ($((SECONDS - started)) s)"
}

open_with xdg-open xdg-open
[ "$opener_rc" -eq 0 ] || { cat "$tmp/xdg-open.log" >&2; fail "xdg-open exited $opener_rc"; }
open_with gio gio open
[ "$opener_rc" -eq 0 ] || { cat "$tmp/gio.log" >&2; fail "gio open exited $opener_rc"; }
echo "desktop open ok"
