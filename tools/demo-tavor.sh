#!/usr/bin/env bash
# The device module end to end: tavor-sim plays a Tavor-1 device on a pseudo-terminal (mapped
# to COM3 in a private registry), and the program `tavor` runs under Xvfb with the simulated
# clock. From the menu it reads the device time, corrects the computer clock (the device runs
# 95 s behind, so the clock is set; a tick that then sees the jump finds nothing more to do),
# writes the time to the device and resets its status. Screenshots, the simulator's view of
# the line and the daily log go to $BUILD/demo/tavor.
#   tools/demo-tavor.sh [build-dir]
set -euo pipefail
source "$(dirname "$0")/demo_common.sh"
demo_folder "${1:-}" tavor
demo_private_session
mkdir -p "$OUT/logs"
# The demo's own machine-wide device lock: a tavor running on this machine does not stop it.
export TESSARO_LOCK_DIR=$OUT/lock
mkdir -p -m 0700 "$TESSARO_LOCK_DIR"
REG=$BUILD/bin/tessaro-reg
KEY='HKEY_LOCAL_MACHINE\Software\Korvex\Tavor'

step "tavor-sim on a pty, COM3 mapped to it"
mkfifo "$OUT/sim.in"
"$BUILD/bin/tavor-sim" --com 3 --offset -95 --status 40 --garbage 2 --trailing 1 < "$OUT/sim.in" > "$OUT/sim.log" 2>&1 &
SIM=$!
exec 3> "$OUT/sim.in"   # keeps the simulator's stdin open; commands could be written here
pids+=($SIM)
for _ in $(seq 50); do grep -q 'COM3 ->' "$OUT/sim.log" 2>/dev/null && break; sleep 0.1; done
head -2 "$OUT/sim.log"

step "Settings of the program ($KEY)"
# A key that exists is read as it stands (missing values are zero or empty), so the demo
# writes every value it relies on.
for v in ParametersPanel:1 MsgError:1 MsgUnResult:1 MsgResult:1 LogDeep:30 Attempts:2 \
         ScheduleActive:1 MinLimit:10 MaxLimit:1800 LimitControl:1 StatusControl:1; do
  "$REG" set "$KEY" "${v%%:*}" "dword:${v##*:}"
done
"$REG" set "$KEY" Password 481526
"$REG" set "$KEY" ComNumber dword:3
"$REG" set "$KEY" ShowTrafic dword:1
"$REG" set "$KEY" MaxLogStrings dword:200
"$REG" set "$KEY" LogFolder "$OUT/logs"
"$REG" set "$KEY" ScheduleMask '**:15:00'
"$REG" export "$KEY"

step "tavor under Xvfb: read, correct, write, reset from the menu \"Действия\""
xvfb-run -a -s "-screen 0 1024x640x24" bash -c '
  OUT=$1; BIN=$2
  "$BIN/tavor" & app=$!
  for _ in $(seq 50); do xdotool search --name "Программный модуль Тавор" >/dev/null 2>&1 && break; sleep 0.2; done
  sleep 1
  import -window root "$OUT/tavor-start.png"
  menu() {   # $1: how many items down in "Действия" (read 4, correct 5, write 6, reset 7)
    xdotool mousemove 30 12 click 1; sleep 0.4
    xdotool key --delay 80 $(printf "Down %.0s" $(seq "$1")) Return
    sleep 4
  }
  menu 4; menu 5; sleep 1; menu 6; menu 7
  import -window root "$OUT/tavor.png"
  kill -TERM $app; wait $app; echo "tavor ended with exit code $?"
' _ "$OUT" "$BUILD/bin"
echo "screenshots: $OUT/tavor-start.png $OUT/tavor.png"

step "What the device saw (tavor-sim)"
grep -E 'request|answer|status|line' "$OUT/sim.log" || true
step "Daily log $(ls "$OUT/logs")"
cat "$OUT"/logs/Tavor*.log
