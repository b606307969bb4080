#!/bin/sh
# Makes doc/form.png (or the PNG named as the first argument): the form as xterm shows it
# in an 80x25 window under Xvfb, taken with ImageMagick's `import` once the screen has
# stopped changing. Installs xvfb, xterm, imagemagick and the X bitmap fonts when they
# are missing; builds the program first (make screenshot).
set -eu
cd "$(dirname "$0")/.."
output=${1:-doc/form.png}
case $output in /*) ;; *) output=$(pwd)/$output ;; esac
program=$(pwd)/build/dornake-setup
[ -x "$program" ] || { echo "$0: no $program: run make build first" >&2; exit 1; }
scripts/install-deps.sh xvfb xterm imagemagick xfonts-base

work=$(mktemp -d "${TMPDIR:-/tmp}/dornake-screenshot.XXXXXX")
xvfb_pid=
xterm_pid=
cleanup() {
  [ -z "$xterm_pid" ] || kill "$xterm_pid" 2>/dev/null || true
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT INT TERM
cp sample/DORNAKE.CFG sample/DORNAKE2.DOC "$work/"

# Xvfb picks a free display and writes its number to fd 3 once it takes clients.
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
# wait_for WHAT TEST...: up to 10 s until the test holds.
wait_for() {
  what=$1
  shift
  tries=0
  until "$@"; do
    tries=$((tries + 1))
    if [ "$tries" -gt 100 ]; then
      echo "$0: no $what after 10 s" >&2
      cat "$work/xvfb.log" >&2
      exit 1
    fi
    sleep 0.1
  done
}
wait_for "X display" test -s "$work/display"
DISPLAY=:$(cat "$work/display")
export DISPLAY

# 9x18 bitmap glyphs come close to the PC's 9x16 cells; direct colour shows the exact
# VGA colours the program sends with COLORTERM=truecolor (set inside: xterm drops it
# from the environment). No border, no blinking cursor, so that the picture is the
# 80x25 cells alone and the same every time.
(cd "$work" && LANG=C.UTF-8 exec xterm -geometry 80x25+0+0 -b 0 \
  -fn '-misc-fixed-medium-r-normal--18-120-100-100-c-90-iso10646-1' -tn xterm-256color \
  -xrm 'XTerm*directColor: true' -xrm 'XTerm*cursorBlink: never' \
  -e sh -c 'printf %s "$WINDOWID" >window; COLORTERM=truecolor exec "$0"' "$program") &
xterm_pid=$!
wait_for "xterm window" test -s "$work/window"
window=$(cat "$work/window")

# The form is there when the screen's top left is the form's cyan and two takes a
# tenth of a second apart are the same.
capture() {
  import -window "$window" "png:$work/$1.png" 2>/dev/null
}
form_settled() {
  capture now || return 1
  [ "$(convert "$work/now.png" -format '%[hex:p{1,1}]' info:)" = 00AAAA ] || return 1
  if [ -f "$work/before.png" ] &&
    [ "$(compare -metric AE "$work/before.png" "$work/now.png" null: 2>&1 || true)" = 0 ]; then
    return 0
  fi
  mv "$work/now.png" "$work/before.png"
  return 1
}
wait_for "settled form on the screen" form_settled

mkdir -p "$(dirname "$output")"
convert "$work/now.png" -strip -define png:exclude-chunks=date,time "PNG8:$output"
echo "wrote $output ($(identify -format '%wx%h' "$output"), $(wc -c <"$output") bytes)"
