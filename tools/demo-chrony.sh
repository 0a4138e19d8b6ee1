#!/usr/bin/env bash
# The GNSS time handed to chronyd, called by tools/demo.sh (or on its own: tools/demo-chrony.sh
# build). nmea-sim plays a receiver 2.5 s ahead of the computer; tempora runs as it does as a
# service (--service, no display, settings and logs in folders of this demo) with TimeDrvGnss
# set to ClockSink=1; a private `chronyd -x` (it never touches the clock; its configuration,
# sockets and files all in $BUILD/demo/chrony) takes the samples on its SOCK reference clock.
# `chronyc sources` and `sourcestats` show the reference clock reached, selected, and the
# receiver's offset. Nothing is left running.
set -euo pipefail
source "$(dirname "$0")/demo_common.sh"
demo_folder "${1:-}" chrony
mkdir -p "$OUT/etc" "$OUT/log"
mkdir -p -m 0700 "$OUT/cmd" "$OUT/runtime"
RECEIVER_AHEAD_S=2.5

CHRONYD=$(command -v chronyd || echo /usr/sbin/chronyd)
CHRONYC=$(command -v chronyc || echo /usr/bin/chronyc)
if [ ! -x "$CHRONYD" ] || [ ! -x "$CHRONYC" ]; then
  echo "chronyd is not installed (Debian package chrony; make test installs it): hand-over demo skipped"
  exit 0
fi

step "a private chronyd -x with a SOCK reference clock ($OUT/chrony.conf)"
cat > "$OUT/chrony.conf" <<CONF
refclock SOCK $OUT/gnss.sock refid GNSS poll 2 dpoll 0
pidfile $OUT/chronyd.pid
driftfile $OUT/chrony.drift
logdir $OUT
port 0
cmdport 0
bindcmdaddress $OUT/cmd/chronyd.sock
CONF
cat "$OUT/chrony.conf"
"$CHRONYD" -x -d -u "$(id -un)" -f "$OUT/chrony.conf" > "$OUT/chronyd.out" 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -S "$OUT/cmd/chronyd.sock" ] && break; sleep 0.1; done
if [ ! -S "$OUT/cmd/chronyd.sock" ]; then
  echo "chronyd -x cannot run here (it needs root): $(cat "$OUT/chronyd.out")"
  echo "hand-over demo skipped"
  exit 0
fi
chronyc() { "$CHRONYC" -h "$OUT/cmd/chronyd.sock" "$@"; }

step "nmea-sim: a receiver ${RECEIVER_AHEAD_S} s ahead of the computer"
"$BUILD/bin/nmea-sim" --baud 115200 --offset "$RECEIVER_AHEAD_S" --link "$OUT/gps" --seconds 120 \
  > "$OUT/nmea-sim.out" 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -e "$OUT/gps" ] && break; sleep 0.1; done
# A service reads the registry in its settings folder.
TESSARO_REGISTRY_DIR=$OUT/etc "$BUILD/bin/tessaro-reg" set 'HKEY_LOCAL_MACHINE\Software\Korvex\SerialPorts' COM3 "$OUT/gps"

shell_folder "$OUT" "$BUILD/bin/TimeDrvGnss.so"
cat > "$OUT/etc/Tempora.ini" <<INI
[TimeDrvGnss]
Port=COM3
BaudRate=115200
bAutoStart=1
bSynchroMode=1
bAddTransmissionTime=1
ReceiverDelayMs=100
ClockSink=1
ChronySocket=$OUT/gnss.sock
INI
step "the service's Tempora.ini ($OUT/etc)"
cat "$OUT/etc/Tempora.ini"

step "tempora --service, no display; its journal lines (stderr)"
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u TESSARO_REGISTRY_DIR TESSARO_CLOCK=system \
  CONFIGURATION_DIRECTORY="$OUT/etc" LOGS_DIRECTORY="$OUT/log" XDG_RUNTIME_DIR="$OUT/runtime" \
  "$OUT/bin/tempora" --service > "$OUT/tempora.out" 2>&1 &
shell=$!
pids+=($shell)

step "chronyc sources / sourcestats while the samples arrive"
for _ in $(seq 8); do
  sleep 4
  chronyc sources | tail -n +3 | sed 's/^/  sources:     /'
  chronyc sourcestats | tail -n +3 | sed 's/^/  sourcestats: /'
  chronyc sources | grep -q '^#\* GNSS' && break
done
step "chronyc tracking: the system clock against the receiver (chronyd -x does not touch it)"
chronyc tracking | sed -n '1,6p' | sed 's/^/  /'

kill -TERM "$shell"
wait "$shell" && echo "tempora ended with exit code 0" || echo "tempora ended with exit code $?"
sed 's/^/  /' "$OUT/tempora.out" | grep -v QStandardPaths || true
echo "logs of the service in $OUT/log: $(ls "$OUT/log" | tr '\n' ' ')"
