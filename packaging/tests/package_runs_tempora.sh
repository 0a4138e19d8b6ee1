# An unpacked copy runs: tempora, started as an ordinary user through its link on PATH, loads a
# module from beside its real program file and, its own folder being read-only for that user,
# writes its settings and log into the user's configuration and state folders.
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

env -i PATH="$P/$INSTALL_BINDIR:/usr/bin:/bin" HOME="$home" QT_QPA_PLATFORM=offscreen \
    TESSARO_CLOCK=simulated TESSARO_REGISTRY_DIR="$WORK/registry" \
    LD_LIBRARY_PATH="$P/$INSTALL_LIBDIR" \
    "${AS_USER[@]}" "$P/$INSTALL_BINDIR/tempora" > "$WORK/tempora.out" 2>&1 &
pid=$!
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
