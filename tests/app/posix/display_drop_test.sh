#!/usr/bin/env bash
# The display goes away under a running panel (logout, a closed SSH session): the panel must
# end by itself (a process that lingers keeps the receiver's line from the next start) and
# save its settings first.
#   display_drop_test.sh PANEL RECEIVER_SIMULATOR
set -euo pipefail
panel=$1
simulator=$2

work=$(mktemp -d)
pids=()
cleanup() {
  kill -9 "${pids[@]}" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  for log in "$work"/*.log; do echo "--- $log" >&2; cat "$log" >&2; done
  exit 1
}

# Waits up to 20 s for a condition given as a command.
wait_for() {
  local deadline=$((SECONDS + 20))
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.05
  done
}

settings="$work/config/Orvento/Orvento.conf"
mkdir -p "$(dirname "$settings")"
printf '[Ports]\nCOM1=%s\n' "$work/COM1" >"$settings"

"$simulator" --link "$work/COM1" >"$work/receiver.log" 2>&1 &
pids+=($!)
wait_for test -e "$work/COM1" || fail "the receiver simulator did not start"

# Xvfb picks a free display and writes its number once it accepts clients.
Xvfb -displayfd 3 -screen 0 800x640x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
pids+=("$xvfb")
wait_for grep -q . "$work/display" || fail "the virtual display did not start"
display=$(head -n1 "$work/display")

XDG_CONFIG_HOME="$work/config" DISPLAY=":$display" QT_QPA_PLATFORM=xcb \
  ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" "$panel" >"$work/panel.log" 2>&1 &
panel_pid=$!
pids+=("$panel_pid")
wait_for grep -q '^F3' "$work/receiver.log" || fail "the panel did not send its first command"

kill -9 "$xvfb"
panel_ended() { ! kill -0 "$panel_pid" 2>/dev/null; }
wait_for panel_ended || fail "the panel still runs after its display went away"

grep -q '^\[Formular\]$' "$settings" || fail "the settings were not saved"
grep -q '^port=0$' "$settings" || fail "the chosen port was not saved"
grep -q "^COM1=$work/COM1\$" "$settings" || fail "the port map was lost"
echo "the panel ended by itself and saved its settings"
