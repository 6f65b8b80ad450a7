#!/bin/bash
# The Windows tests' surroundings under Wine: a 32-bit prefix of their own
# with a CJK font standing in for the dialog fonts, and a virtual display.
#
#   wine-session.sh start PREFIX DISPLAY   makes the prefix once, starts Xvfb
#                                          and the prefix's wineserver
#   wine-session.sh stop PREFIX DISPLAY    ends that prefix's wineserver and
#                                          the Xvfb that start began
set -euo pipefail

action=${1:?start or stop}
export WINEPREFIX=${2:?prefix directory}
export DISPLAY=${3:?display, e.g. :93}
export WINEARCH=win32 WINEDEBUG=-all
# The program's users run Chinese Windows: ANSI code page 936 (GBK). Wine
# takes it from the locale, and sets its fonts up for it when the prefix is
# made, so the prefix is made in the same locale as the tests run in.
export LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8
# No Mono or Gecko installer prompts, no menu entries on the host.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

xvfb_pid_file="$WINEPREFIX.xvfb.pid"
ready_stamp="$WINEPREFIX/.tavro-ready"
cjk_font=/usr/share/fonts/truetype/wqy/wqy-microhei.ttc
cjk_face="WenQuanYi Micro Hei"

start_display() {
  local socket="/tmp/.X11-unix/X${DISPLAY#:}"
  if [[ -S $socket ]] && xdpyinfo >/dev/null 2>&1; then
    return
  fi
  Xvfb "$DISPLAY" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  echo $! >"$xvfb_pid_file"
  for _ in $(seq 100); do
    [[ -S $socket ]] && return
    sleep 0.1
  done
  echo "wine-session: Xvfb did not start on $DISPLAY" >&2
  exit 1
}

make_prefix() {
  [[ -f $ready_stamp ]] && return
  rm -rf "$WINEPREFIX"
  mkdir -p "$(dirname "$WINEPREFIX")"
  wineboot -i >/dev/null 2>&1
  wineserver -w

  # The dialogs ask for "MS Shell Dlg"; the title bars and menus use Tahoma.
  # Both get a face that has the Chinese characters.
  ln -sf "$cjk_font" "$WINEPREFIX/drive_c/windows/Fonts/$(basename "$cjk_font")"
  # The caption buttons are Marlett glyphs, which Wine draws itself here.
  ln -sf /usr/share/wine/fonts/marlett.ttf "$WINEPREFIX/drive_c/windows/Fonts/marlett.ttf"
  local substitutes='HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes'
  for face in "MS Shell Dlg" "MS Shell Dlg 2" "Tahoma" "SimSun" "NSimSun" "Microsoft YaHei"; do
    wine reg add "$substitutes" /v "$face" /t REG_SZ /d "$cjk_face" /f >/dev/null 2>&1
  done
  # Without a window manager on the display, Wine draws the frames itself;
  # left to a window manager that is not there, each window that closes
  # would wait 2 s for it to confirm.
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
  wineserver -w
  touch "$ready_stamp"
}

# The server and Wine's own background processes of the session, started
# here with no output to hold: started by a test's program, they would keep
# its output open, and CTest would wait for them to end. It lingers a while
# after the last program, in case a stop never comes.
start_server() {
  wineserver -p60 </dev/null >/dev/null 2>&1
  wine wineboot </dev/null >/dev/null 2>&1
}

case "$action" in
  start)
    start_display
    make_prefix
    start_server
    ;;
  stop)
    wineserver -k 2>/dev/null || true
    if [[ -f $xvfb_pid_file ]]; then
      kill "$(cat "$xvfb_pid_file")" 2>/dev/null || true
      rm -f "$xvfb_pid_file"
    fi
    ;;
  *)
    echo "wine-session: unknown action $action" >&2
    exit 2
    ;;
esac
