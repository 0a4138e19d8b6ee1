#!/usr/bin/env bash
# The installation's clocks in one view, called by tools/demo.sh (or on its own:
# tools/demo-clocks.sh build). es-server runs on loopback; the shell Tempora with TimeDrvGnss
# keeps its clock from nmea-sim (a receiver 6 s ahead that is unplugged for a while), and tavor
# keeps its clock from tavor-sim (a device 95 s behind), both sending clock events; the monitor
# tessaro-clocks shows one row per computer and source and the chart. Screenshot, recorded
# stream and the text table go to $BUILD/demo/clocks/. Nothing is left running.
set -euo pipefail
source "$(dirname "$0")/demo_common.sh"
demo_folder "${1:-}" clocks
demo_private_session
mkdir -p "$OUT/logs"
PORT=$((25000 + RANDOM % 1000))
CODE=7301
REG=$BUILD/bin/tessaro-reg
TAVOR_KEY='HKEY_LOCAL_MACHINE\Software\Korvex\Tavor'
LISTEN_S=45

step "es-server on 127.0.0.1:$PORT"
"$BUILD/bin/es-server" --port "$PORT" --protocol-port off > "$OUT/es-server.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do grep -q listening "$OUT/es-server.log" 2>/dev/null && break; sleep 0.1; done
head -1 "$OUT/es-server.log"

step "nmea-sim (COM4, 6 s ahead, unplugged after 20 s for 10 s) and tavor-sim (COM3, 95 s behind)"
"$BUILD/bin/nmea-sim" --baud 9600 --offset 6 --link "$OUT/gps" --vanish-after 20 --return-after 10 \
  --seconds $((LISTEN_S + 20)) > "$OUT/nmea-sim.out" 2>&1 &
pids+=($!)
mkfifo "$OUT/tavor-sim.in"
"$BUILD/bin/tavor-sim" --com 3 --offset -95 < "$OUT/tavor-sim.in" > "$OUT/tavor-sim.log" 2>&1 &
pids+=($!)
exec 3> "$OUT/tavor-sim.in"
for _ in $(seq 50); do [ -e "$OUT/gps" ] && grep -q 'COM3 ->' "$OUT/tavor-sim.log" 2>/dev/null && break; sleep 0.1; done
"$REG" set 'HKEY_LOCAL_MACHINE\Software\Korvex\SerialPorts' COM4 "$OUT/gps"

step "Clock events switched on: [TimeDrvGnss] in Tempora.ini, $TAVOR_KEY in the registry"
SHELL_DIR=$OUT/tempora
shell_folder "$SHELL_DIR" "$BUILD/bin/TimeDrvGnss.so"
cat > "$SHELL_DIR/bin/Tempora.ini" <<INI
[TimeDrvGnss]
Port=COM4
BaudRate=9600
HourOffset=100
TimeDiscret=5
bAutoStart=1
bSynchroMode=1
EventCode=$CODE
EventServer=127.0.0.1:$PORT
INI
cat "$SHELL_DIR/bin/Tempora.ini"
for v in ParametersPanel:1 MsgError:0 MsgUnResult:0 MsgResult:0 LogDeep:30 Attempts:2 ComNumber:3 \
         ScheduleActive:1 MinLimit:1 MaxLimit:1800 LimitControl:1 StatusControl:1 MaxLogStrings:200 \
         ConnectAtStartup:1 EventCode:$CODE; do
  "$REG" set "$TAVOR_KEY" "${v%%:*}" "dword:${v##*:}"
done
"$REG" set "$TAVOR_KEY" Password 481526
"$REG" set "$TAVOR_KEY" LogFolder "$OUT/logs"
"$REG" set "$TAVOR_KEY" ScheduleMask '**:**:*5'
"$REG" set "$TAVOR_KEY" EventServer "127.0.0.1:$PORT"
"$REG" export "$TAVOR_KEY" | grep -E 'Event|Schedule|ComNumber'

step "Under Xvfb: Tempora, tavor and tessaro-clocks for $LISTEN_S s"
xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  OUT=$1; BIN=$2; SHELL_BIN=$3; PORT=$4; LISTEN_S=$5
  "$SHELL_BIN/tempora" & shell=$!
  "$BIN/tavor" & tavor=$!
  "$BIN/tessaro-clocks" --server "127.0.0.1:$PORT" --record "$OUT/clocks.events" \
    --screenshot "$OUT/tessaro-clocks.png" --listen "$LISTEN_S" & monitor=$!
  sleep $((LISTEN_S - 2))
  import -window root "$OUT/desktop.png" || true
  wait $monitor; echo "tessaro-clocks ended with exit code $?"
  kill -TERM $shell $tavor 2>/dev/null || true
  wait $shell $tavor 2>/dev/null || true
' _ "$OUT" "$BUILD/bin" "$SHELL_DIR/bin" "$PORT" "$LISTEN_S"
echo "screenshot: $OUT/tessaro-clocks.png"

step "The events as the monitor recorded them ($OUT/clocks.events)"
cut -f 1-7,10- "$OUT/clocks.events" | sed 's/^/  /'
step "The table as text (tessaro-clocks --text --offline --replay)"
"$BUILD/bin/tessaro-clocks" --text --offline --replay "$OUT/clocks.events"
