#!/usr/bin/env bash
# The GNSS time handed to chronyd, called by tools/demo.sh (or on its own: tools/demo-chrony.sh
# build). nmea-sim plays a receiver 2.5 s ahead of the computer; tempora runs as it does as a
# service (--service, no display, settings and logs in folders of this demo) with TimeDrvGnss
# set to ClockSink=1; a private `chronyd -x` (it never touches the clock; its configuration,
# sockets and files all in $BUILD/demo/chrony) takes the samples on its SOCK reference clock.
# `chronyc sources` and `sourcestats` show the reference clock reached, selected, and the
# receiver's offset. Nothing is left running.
set -euo pipefail
BUILD=${1:-build}
BUILD=$(cd "$BUILD" && pwd)
DEMO=$BUILD/demo/chrony
rm -rf "$DEMO"
mkdir -p "$DEMO/etc" "$DEMO/log" "$DEMO/bin"
mkdir -p -m 0700 "$DEMO/cmd" "$DEMO/runtime"
RECEIVER_AHEAD_S=2.5

source "$(dirname "$0")/demo_common.sh"

CHRONYD=$(command -v chronyd || echo /usr/sbin/chronyd)
CHRONYC=$(command -v chronyc || echo /usr/bin/chronyc)
if [ ! -x "$CHRONYD" ] || [ ! -x "$CHRONYC" ]; then
  echo "chronyd is not installed (Debian package chrony; make test installs it): hand-over demo skipped"
  exit 0
fi

step "a private chronyd -x with a SOCK reference clock ($DEMO/chrony.conf)"
cat > "$DEMO/chrony.conf" <<CONF
refclock SOCK $DEMO/gnss.sock refid GNSS poll 2 dpoll 0
pidfile $DEMO/chronyd.pid
driftfile $DEMO/chrony.drift
logdir $DEMO
port 0
cmdport 0
bindcmdaddress $DEMO/cmd/chronyd.sock
CONF
cat "$DEMO/chrony.conf"
"$CHRONYD" -x -d -u "$(id -un)" -f "$DEMO/chrony.conf" > "$DEMO/chronyd.out" 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -S "$DEMO/cmd/chronyd.sock" ] && break; sleep 0.1; done
if [ ! -S "$DEMO/cmd/chronyd.sock" ]; then
  echo "chronyd -x cannot run here (it needs root): $(cat "$DEMO/chronyd.out")"
  echo "hand-over demo skipped"
  exit 0
fi
chronyc() { "$CHRONYC" -h "$DEMO/cmd/chronyd.sock" "$@"; }

step "nmea-sim: a receiver ${RECEIVER_AHEAD_S} s ahead of the computer"
"$BUILD/bin/nmea-sim" --baud 115200 --offset "$RECEIVER_AHEAD_S" --link "$DEMO/gps" --seconds 120 \
  > "$DEMO/nmea-sim.out" 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -e "$DEMO/gps" ] && break; sleep 0.1; done
# A service reads the registry in its settings folder.
TESSARO_REGISTRY_DIR=$DEMO/etc "$BUILD/bin/tessaro-reg" set 'HKEY_LOCAL_MACHINE\Software\Korvex\SerialPorts' COM3 "$DEMO/gps"

cp "$BUILD/bin/tempora" "$BUILD/bin/TimeDrvGnss.so" "$DEMO/bin/"
ln -s "$BUILD/lib" "$DEMO/lib"
cat > "$DEMO/etc/Tempora.ini" <<INI
[TimeDrvGnss]
Port=COM3
BaudRate=115200
bAutoStart=1
bSynchroMode=1
bAddTransmissionTime=1
ReceiverDelayMs=100
ClockSink=1
ChronySocket=$DEMO/gnss.sock
INI
step "the service's Tempora.ini ($DEMO/etc)"
cat "$DEMO/etc/Tempora.ini"

step "tempora --service, no display; its journal lines (stderr)"
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u TESSARO_REGISTRY_DIR TESSARO_CLOCK=system \
  CONFIGURATION_DIRECTORY="$DEMO/etc" LOGS_DIRECTORY="$DEMO/log" XDG_RUNTIME_DIR="$DEMO/runtime" \
  "$DEMO/bin/tempora" --service > "$DEMO/tempora.out" 2>&1 &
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
sed 's/^/  /' "$DEMO/tempora.out" | grep -v QStandardPaths || true
echo "logs of the service in $DEMO/log: $(ls "$DEMO/log" | tr '\n' ' ')"
