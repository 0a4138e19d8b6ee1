# An unpacked copy runs: tempora, started as an ordinary user through its link on PATH, loads a
# module from beside its real program file and, its own folder being read-only for that user,
# writes its settings and log into the user's configuration and state folders. Then the real GNSS
# module, fed by the package's nmea-sim, sets the (simulated) clock and journals it beside the log.
source "$(dirname "$0")/package_lib.sh"

user_can_switch || skip "running as root without setpriv: cannot run the shell as an ordinary user"
unpack_package "$WORK/root"
P=$PREFIX_DIR
program_dir=$(readlink -f "$P/$PRIVATE_LIBDIR")
cp "$PROBE_MODULE" "$program_dir/"
chmod -R a-w "$WORK/root"   # root keeps writing rights anyway; the shell runs as another user
cleanup_hooks+=("chmod -R u+w '$WORK/root'")

home="$WORK/home"
mkdir -m 777 "$home" "$WORK/registry"
settings="$home/.config/tessaro/Tempora.ini"
log="$home/.local/state/tessaro/Tempora.log"

# Runs "$@" as the user with the unpacked installation, in the background; its pid in $pid.
run_installed() {
    env -i PATH="$P/$INSTALL_BINDIR:/usr/bin:/bin" HOME="$home" QT_QPA_PLATFORM=offscreen \
        TESSARO_CLOCK=simulated TESSARO_REGISTRY_DIR="$WORK/registry" \
        LD_LIBRARY_PATH="$P/$INSTALL_LIBDIR" \
        "${AS_USER[@]}" "$@" &
    pid=$!
}

run_installed "$P/$INSTALL_BINDIR/tempora" > "$WORK/tempora.out" 2>&1
cleanup_hooks+=("kill -KILL $pid 2>/dev/null")
if ! wait_for_files 30 "$settings" "$log"; then
    cat "$WORK/tempora.out" >&2
    fail "tempora wrote no settings and log into the user's folders"
fi
stop_process "$pid"

grep -qx "Folder=$program_dir" "$settings" || fail "module not loaded from beside the program: $(cat "$settings")"
grep -q "TimeDrvInstallProbe loaded" "$log" || fail "log lacks the module's line: $(cat "$log")"
for folder in "$home/.config/tessaro" "$home/.local/state/tessaro"; do
    [ "$(stat -c %a "$folder")" = 700 ] || fail "$folder is not private"
done
[ -z "$(find "$WORK/root" -name 'Tempora.*')" ] || fail "tempora wrote into its program folder"
pass "settings in ~/.config/tessaro, log in ~/.local/state/tessaro, module from $program_dir"

# The real module: a receiver on a pty (the package's nmea-sim, 6 s ahead), clock setting on.
gnss_module="$program_dir/TimeDrvGnss.so"
[ -f "$gnss_module" ] || fail "no TimeDrvGnss.so beside the shell"
mkdir -m 777 "$WORK/dev"
run_installed "$P/$INSTALL_BINDIR/nmea-sim" --offset 6 --link "$WORK/dev/gps" > "$WORK/nmea-sim.out" 2>&1
sim=$pid
cleanup_hooks+=("kill -KILL $sim 2>/dev/null")
for ((step = 0; step < 100; step++)); do [ -L "$WORK/dev/gps" ] && break; sleep 0.1; done
[ -L "$WORK/dev/gps" ] || fail "nmea-sim made no line: $(cat "$WORK/nmea-sim.out")"
printf '[TimeDrvGnss]\nPort=%s\nbAutoStart=1\nbSynchroMode=1\nTimeDiscret=1\n' "$WORK/dev/gps" >> "$settings"

run_installed "$P/$INSTALL_BINDIR/tempora" > "$WORK/tempora-gnss.out" 2>&1
cleanup_hooks+=("kill -KILL $pid 2>/dev/null")
state="$home/.local/state/tessaro"
journal_set() { grep -qs "; установлено; " "$state"/TimeDrvGnss*.log; }
for ((step = 0; step < 300; step++)); do journal_set && break; sleep 0.1; done
maps=$(cat "/proc/$pid/maps" 2>/dev/null || true)
stop_process "$pid"
stop_process "$sim"
grep -qF "$gnss_module" <<<"$maps" || fail "tempora did not map $gnss_module"
journal_set || fail "no clock setting journaled in $state: $(ls "$state"; cat "$WORK/tempora-gnss.out")"
[ -z "$(find "$WORK/root" "$home/.config" -name 'TimeDrvGnss*.log')" ] || fail "a journal outside the state folder"
pass "TimeDrvGnss.so from $program_dir set the clock from the package's nmea-sim; journal in $state"
