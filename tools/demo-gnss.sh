#!/usr/bin/env bash
# The GNSS module end to end, called by tools/demo.sh (or on its own: tools/demo-gnss.sh build).
# nmea-sim plays a receiver whose time runs a few seconds ahead of the computer's; the registry
# maps COM3 to its pseudo-terminal; the shell Tempora runs under Xvfb with the simulated clock
# and the module TimeDrvGnss, which corrects that clock. Every correction is printed as the
# module writes it to its journal; screenshots go to $BUILD/demo/gnss/. Nothing is left running.
set -euo pipefail
source "$(dirname "$0")/demo_common.sh"
demo_folder "${1:-}" gnss
# Under tools/demo.sh the registry and runtime folders are the main demo's.
export TESSARO_REGISTRY_DIR=${TESSARO_REGISTRY_DIR:-$OUT/registry}
export TESSARO_CLOCK=simulated
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$OUT/runtime}
mkdir -p -m 0700 "$XDG_RUNTIME_DIR" "$TESSARO_REGISTRY_DIR"
RECEIVER_AHEAD_S=6

step "nmea-sim: a receiver ${RECEIVER_AHEAD_S} s ahead of the computer, at 9600 baud"
"$BUILD/bin/nmea-sim" --baud 9600 --offset "$RECEIVER_AHEAD_S" --rmc-delay 100 --jitter 5 \
  --link "$OUT/gps" --seconds 90 > "$OUT/nmea-sim.out" 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -e "$OUT/gps" ] && break; sleep 0.1; done
echo "receiver line: $(head -1 "$OUT/nmea-sim.out") (link $OUT/gps)"
"$BUILD/bin/tessaro-reg" set 'HKEY_LOCAL_MACHINE\Software\Korvex\SerialPorts' COM3 "$OUT/gps"
echo "COM3 = $("$BUILD/bin/tessaro-reg" get 'HKEY_LOCAL_MACHINE\Software\Korvex\SerialPorts' COM3)"

SHELL_DIR=$OUT/tempora
shell_folder "$SHELL_DIR" "$BUILD/bin/TimeDrvGnss.so"
cat > "$SHELL_DIR/bin/Tempora.ini" <<'INI'
[TimeDrvGnss]
Port=COM3
BaudRate=9600
HourOffset=100
TimeDiscret=10
bAutoStart=1
bSynchroMode=1
bAddTransmissionTime=1
ReceiverDelayMs=100
SampleFilter=1
INI
step "Tempora.ini"
cat "$SHELL_DIR/bin/Tempora.ini"

step "Tempora with TimeDrvGnss under Xvfb; corrections as the module journals them"
touch "$SHELL_DIR/bin/TimeDrvGnss$(date +%Y%m%d).log"
tail -n +1 -F "$SHELL_DIR/bin/"TimeDrvGnss*.log 2>/dev/null | sed -u 's/^/  journal: /' &
pids+=($!)
export OUT
xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  "$0" & app=$!
  sleep 4
  import -window root "$OUT/gnss-shell.png" || true
  # The module button is the first one of the large tool bar; then each tab of its window.
  click() { command -v xdotool >/dev/null && xdotool mousemove "$1" "$2" click 1 || true; }
  shot() { import -window root "$OUT/$1" || true; }
  click 37 42; sleep 9; shot gnss-window.png
  click 185 140; sleep 2; shot gnss-gsa.png
  click 287 140; sleep 1
  click 300 312; sleep 1          # "Текущие координаты": the control point is the current one
  click 652 247; sleep 6          # the position test starts
  shot gnss-coordinates.png
  click 398 140; sleep 1; shot gnss-software.png
  click 138 109; sleep 2; shot gnss-settings.png   # "Настройки", then Esc leaves it unchanged
  command -v xdotool >/dev/null && xdotool key Escape || true
  sleep 6
  kill -TERM $app 2>/dev/null || true
  wait $app; echo "tempora ended with exit code $?"
' "$SHELL_DIR/bin/tempora"
sleep 0.5
step "Journal ($SHELL_DIR/bin/TimeDrvGnss*.log)"
cat "$SHELL_DIR/bin/"TimeDrvGnss*.log
echo "Tempora.log:"
if [ -s "$SHELL_DIR/bin/Tempora.log" ]; then cat "$SHELL_DIR/bin/Tempora.log"; else echo "(empty)"; fi
echo "screenshots: $(cd "$OUT" && ls gnss-*.png | tr '\n' ' ')(in $OUT)"
