#!/bin/bash
# The units of tempora and tavor as systemd reads them: systemd-analyze verify must accept each
# without a single complaint (unknown keys, bad values, a program that is not there), and the
# clock privilege must stay both granted and the only one.
# Needs: TEST_SOURCES (packaging/tests), BUILD_BIN (the built programs stand in for the installed).
set -u
if ! command -v systemd-analyze >/dev/null; then
  echo "SKIP: systemd-analyze is not installed (Debian package systemd); units not verified"
  exit 77
fi
units="$TEST_SOURCES/../systemd"
work=$(mktemp -d "${TMPDIR:-/tmp}/tessaro-units-XXXXXX")
trap 'rm -rf "$work"' EXIT
status=0
for program in tempora tavor; do
  unit="$work/tessaro-$program.service"
  sed -e "s#@CMAKE_INSTALL_FULL_BINDIR@#$BUILD_BIN#" -e "s#@CMAKE_INSTALL_FULL_DATADIR@#/usr/share#" \
    "$units/tessaro-$program.service.in" > "$unit"
  if grep -q '@[A-Z_]*@' "$unit"; then
    echo "FAIL: $program: a placeholder is left: $(grep '@[A-Z_]*@' "$unit")"; status=1
  fi
  # Warnings about the machine's own units are not ours; every line naming our file is.
  complaints=$(systemd-analyze verify --man=no "$unit" 2>&1 | grep -F "tessaro-$program.service")
  if [ -n "$complaints" ]; then
    echo "FAIL: systemd-analyze verify on tessaro-$program.service:"; echo "$complaints"; status=1
  fi
  value() { sed -n "s/^$1=//p" "$unit"; }
  [ "$(value AmbientCapabilities)" = CAP_SYS_TIME ] || { echo "FAIL: $program: AmbientCapabilities is '$(value AmbientCapabilities)'"; status=1; }
  [ "$(value CapabilityBoundingSet)" = CAP_SYS_TIME ] || { echo "FAIL: $program: CapabilityBoundingSet is '$(value CapabilityBoundingSet)'"; status=1; }
  # ProtectClock= would take CAP_SYS_TIME away again and forbid clock_settime.
  case "$(value ProtectClock)" in ''|no|false|0) ;; *) echo "FAIL: $program: ProtectClock takes the clock away"; status=1;; esac
  grep -q "^ExecStart=$BUILD_BIN/$program --service\$" "$unit" || { echo "FAIL: $program: ExecStart does not run '$program --service'"; status=1; }
  [ -z "$(sed -n '/^\[Install\]/,$p' "$unit" | grep '^WantedBy=multi-user.target')" ] && { echo "FAIL: $program: not installable for boot"; status=1; }
done
[ $status -eq 0 ] && echo "OK: tessaro-tempora.service and tessaro-tavor.service verified"
exit $status
