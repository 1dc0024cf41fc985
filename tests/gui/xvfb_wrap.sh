#!/usr/bin/env bash
# Runs a command under an X server of its own (1280 x 1024 x 24, or the size
# in VOREL_XVFB_SCREEN), with a private home and runtime folder. With
# VOREL_XVFB_WM (a window manager's command), that window manager runs on it
# too and manages the server's windows before the command starts: it gives
# them title bars and borders and sets the work area. The server picks a free display itself and
# reports it (-displayfd), so tests that run side by side never race for a
# display number; it is ended by its own process id when the command ends.
# It does not reset when its last client leaves (-noreset): a test that closes
# the program and starts it again would otherwise meet the server in the
# middle of its reset, and the program could not open the display.
# It repeats no key (-r): no test means to hold one, and on a busy machine the
# release of a typed key can come later than the repeat delay, which would
# make one key press two or more.
set -u
work=$(mktemp -d "${TMPDIR:-/tmp}/vorel-x-XXXXXX") || exit 1
mkdir -m 700 "$work/run" "$work/home"
xpid=""
wmpid=""
cleanup() {
  if [ -n "$wmpid" ]; then
    kill "$wmpid" 2>/dev/null
    wait "$wmpid" 2>/dev/null
  fi
  if [ -n "$xpid" ]; then
    # Asked to end, the server gets five seconds; then it is killed.
    kill "$xpid" 2>/dev/null
    for _ in $(seq 1 500); do
      kill -0 "$xpid" 2>/dev/null || break
      sleep 0.01
    done
    kill -KILL "$xpid" 2>/dev/null
    wait "$xpid" 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

# Its output goes to a file: the test's own output stream stays the test's,
# and ends when the test does.
Xvfb -displayfd 3 -screen 0 "${VOREL_XVFB_SCREEN:-1280x1024x24}" -nolisten tcp -noreset -r 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xpid=$!
# The server reports its display once it listens: a busy machine may take
# long to start it, so the wait goes on for a minute at least (unless the
# server has died).
display=""
for _ in $(seq 1 6000); do
  display=$(cat "$work/display" 2>/dev/null)
  if [[ "$display" =~ ^[0-9]+$ ]]; then break; fi
  display=""
  if ! kill -0 "$xpid" 2>/dev/null; then break; fi
  sleep 0.01
done
if [ -z "$display" ]; then
  echo "xvfb_wrap: the X server did not start" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi

unset WAYLAND_DISPLAY
export DISPLAY=":$display" NO_AT_BRIDGE=1 GDK_BACKEND=x11 HOME="$work/home" XDG_RUNTIME_DIR="$work/run"

# The window manager is ready once it has named its check window and set the
# work area on the root window; as for the server, the wait goes on for a
# minute at least on a busy machine.
if [ -n "${VOREL_XVFB_WM:-}" ]; then
  $VOREL_XVFB_WM >"$work/wm.log" 2>&1 &
  wmpid=$!
  ready=""
  for _ in $(seq 1 6000); do
    if xprop -root _NET_SUPPORTING_WM_CHECK _NET_WORKAREA 2>/dev/null | grep -q "window id" &&
      xprop -root _NET_WORKAREA 2>/dev/null | grep -q "= [0-9]"; then
      ready=1
      break
    fi
    if ! kill -0 "$wmpid" 2>/dev/null; then break; fi
    sleep 0.01
  done
  if [ -z "$ready" ]; then
    echo "xvfb_wrap: the window manager ($VOREL_XVFB_WM) did not start" >&2
    cat "$work/wm.log" >&2
    exit 1
  fi
fi
"$@"
exit $?
