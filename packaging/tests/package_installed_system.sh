# The packages installed with dpkg into a throwaway view of this machine (a private mount
# namespace with overlays over /usr, /etc and /var; nothing reaches the real system, and the clock
# is never set: the clock-step program runs in dry-run mode only). The maintainer script creates
# the group, keeps the shipped registry folder and the clock-step program to it and gives that
# program alone CAP_SYS_TIME. Then, as ordinary users in and outside the group:
# - tempora runs without any capability even with a foreign Qt plug-in folder and style in its
#   environment, finds its libraries and its module, and writes nothing into its program folder
#   (nor does it as root);
# - the clock-step program refuses an outsider and takes a member's step up to the setting call,
#   holding CAP_SYS_TIME;
# - each user has an own HKEY_CURRENT_USER, and an outsider's write to HKEY_LOCAL_MACHINE fails
#   naming the group; the machine hive is group-only.
# Purging removes the registry folder and the owner and mode overrides.
source "$(dirname "$0")/package_lib.sh"

if [ "${1:-}" != --inside ]; then
    [ "$(id -u)" -eq 0 ] || skip "needs root for a private mount namespace"
    for tool in unshare setpriv getcap; do command -v "$tool" >/dev/null || skip "$tool is missing"; done
    unshare --mount --propagation private -- bash "$0" --inside
    exit $?
fi

for tree in usr etc var; do
    mkdir -p "$WORK/$tree.upper" "$WORK/$tree.work"
    mount -t overlay overlay -o "lowerdir=/$tree,upperdir=$WORK/$tree.upper,workdir=$WORK/$tree.work" "/$tree" ||
        skip "overlay mounts are not available here"
    cleanup_hooks+=("umount /$tree")
done

dpkg -i "${DEBS[@]}" > "$WORK/dpkg.log" 2>&1 || { cat "$WORK/dpkg.log" >&2; fail "dpkg -i"; }
real_tempora=$(readlink -f "$INSTALL_PREFIX/$INSTALL_BINDIR/tempora")
[ "$real_tempora" = "$INSTALL_PREFIX/$PRIVATE_LIBDIR/tempora" ] || fail "tempora on PATH leads to $real_tempora"
program_dir=$(dirname "$real_tempora")
clock_step=$program_dir/tessaro-clock-step

gid=$(getent group tessaro | cut -d: -f3)
[ -n "$gid" ] || fail "postinst created no tessaro group"
[ "$(stat -c '%a %U %G' /var/lib/tessaro/registry)" = "2770 root tessaro" ] ||
    fail "registry folder is $(stat -c '%a %U %G' /var/lib/tessaro/registry)"
[ "$(stat -c '%a %U %G' "$clock_step")" = "750 root tessaro" ] || fail "$clock_step is $(stat -c '%a %U %G' "$clock_step")"
dpkg-statoverride --list /var/lib/tessaro/registry >/dev/null || fail "no statoverride for the registry folder"
pass "group tessaro ($gid); registry 2770 root:tessaro and $clock_step 0750 root:tessaro by dpkg-statoverride"

for program in "$real_tempora" "$INSTALL_PREFIX/$INSTALL_BINDIR/tavor"; do
    [ -f "$program" ] || continue
    [ -z "$(getcap "$program")" ] || fail "$program carries a capability: $(getcap "$program")"
done
can_set_clock=1
if grep -q "cannot set the clock" "$WORK/dpkg.log"; then
    echo "note: the package could not give the capability here: $(grep 'cannot set the clock' "$WORK/dpkg.log")"
    can_set_clock=0
else
    [[ "$(getcap "$clock_step")" == *cap_sys_time=ep* ]] || fail "the clock-step program lacks the capability: $(getcap "$clock_step")"
fi
pass "tempora and tavor carry no capability; $(getcap "$clock_step")"

home="$WORK/home"
mkdir -m 777 "$home" "$WORK/registry"
member=(setpriv --reuid=nobody --regid=nogroup --groups="$gid")
outsider=(setpriv --reuid=nobody --regid=nogroup --clear-groups)

# The clock-step program: an outsider is kept out by the file mode (and would be by the program),
# a member's step reaches the setting call with the capability in force.
set +e
outsider_said=$(env -i PATH=/usr/bin:/bin "${outsider[@]}" "$clock_step" --dry-run +0.5 2>&1)
outsider_code=$?
member_said=$(env -i PATH=/usr/bin:/bin QT_PLUGIN_PATH="$WORK/plugins" "${member[@]}" "$clock_step" --dry-run -0.25 2>&1)
member_code=$?
set -e
# The file mode stops the outsider ("Permission denied"); where the kernel does not enforce it (some
# sandboxes), the program's own check does.
[ "$outsider_code" -ne 0 ] && [[ "$outsider_said" == *"Permission denied"* ||
    "$outsider_said" == *"refused: user 65534 is not a member of group tessaro"* ]] ||
    fail "an outsider ran the clock-step program: $outsider_code $outsider_said"
[ "$member_code" -eq 0 ] && [[ "$member_said" == *"would step CLOCK_REALTIME by -0.250000000 s"* ]] ||
    fail "a member's step did not reach the setting call: $member_code $member_said"
if [ "$can_set_clock" = 1 ]; then
    [[ "$member_said" == *"CAP_SYS_TIME effective: yes"* ]] || fail "the clock-step program ran without its capability: $member_said"
fi
pass "outsider refused ($outsider_said); member: $member_said"

# A member starts the installed shell with a foreign plug-in folder and style: it runs without any
# capability, so nothing it might load gains a right.
mkdir -p "$WORK/plugins/styles"
cp "$PROBE_MODULE" "$program_dir/"
env -i PATH=/usr/bin:/bin HOME="$home" QT_QPA_PLATFORM=offscreen TESSARO_CLOCK=simulated \
    TESSARO_REGISTRY_DIR="$WORK/registry" QT_PLUGIN_PATH="$WORK/plugins" QT_STYLE_OVERRIDE=foreign \
    "${member[@]}" tempora > "$WORK/tempora.out" 2>&1 &
pid=$!
cleanup_hooks+=("kill -KILL $pid 2>/dev/null")
if ! wait_for_files 30 "$home/.config/tessaro/Tempora.ini" "$home/.local/state/tessaro/Tempora.log"; then
    cat "$WORK/tempora.out" >&2
    fail "the installed tempora did not start"
fi
effective=$(sed -n 's/^CapEff:[[:space:]]*//p' "/proc/$pid/status")
permitted=$(sed -n 's/^CapPrm:[[:space:]]*//p' "/proc/$pid/status")
stop_process "$pid"
[ $((0x$effective)) -eq 0 ] && [ $((0x$permitted)) -eq 0 ] || fail "tempora ran with capabilities (CapEff $effective, CapPrm $permitted)"
grep -qx "Folder=$program_dir" "$home/.config/tessaro/Tempora.ini" || fail "module not loaded from beside tempora"
pass "installed tempora: no capabilities with QT_PLUGIN_PATH and QT_STYLE_OVERRIDE set, libraries and module found"

# Root runs the shell too (the probe module still beside it writes a log line at once): its files
# go to root's folders, never into the program folder, which root could write.
root_home="$WORK/root-home"
mkdir -m 700 "$root_home"
env -i PATH=/usr/bin:/bin HOME="$root_home" QT_QPA_PLATFORM=offscreen TESSARO_CLOCK=simulated \
    TESSARO_REGISTRY_DIR="$WORK/registry" tempora > "$WORK/tempora-root.out" 2>&1 &
pid=$!
cleanup_hooks+=("kill -KILL $pid 2>/dev/null")
wait_for_files 30 "$root_home/.local/state/tessaro/Tempora.log" || {
    cat "$WORK/tempora-root.out" >&2
    find /usr /tmp /root "$WORK" -name 'Tempora.*' >&2 2>/dev/null || true
    fail "tempora as root wrote no log"
}
stop_process "$pid"
rm -f "$program_dir/$(basename "$PROBE_MODULE")"
[ -z "$(find "$program_dir" -name 'Tempora.*' -o -name 'TimeDrvGnss*.log')" ] || fail "tempora as root wrote into $program_dir"
pass "tempora as root keeps its files in \$HOME, nothing in $program_dir"

# The registry of an installation: two users' HKEY_CURRENT_USER apart, the machine's for the group.
reg() {   # reg HOME WHO... -- ARGS: tessaro-reg as a user with their own HOME
    local user_home=$1
    shift
    env -i PATH=/usr/bin:/bin HOME="$user_home" "$@"
}
mkdir -m 777 "$WORK/home1" "$WORK/home2"
reg "$WORK/home1" "${member[@]}" tessaro-reg set 'HKCU\Software\Korvex\Tempora' Layout one
reg "$WORK/home2" setpriv --reuid=65533 --regid=65533 --groups="$gid" tessaro-reg set 'HKCU\Software\Korvex\Tempora' Layout two
[ "$(reg "$WORK/home1" "${member[@]}" tessaro-reg get 'HKCU\Software\Korvex\Tempora' Layout)" = one ] ||
    fail "user 1's HKEY_CURRENT_USER was changed by user 2"
[ -f "$WORK/home1/.config/tessaro/registry/HKCU.reg" ] && [ -f "$WORK/home2/.config/tessaro/registry/HKCU.reg" ] ||
    fail "HKEY_CURRENT_USER is not in the users' folders"
[ ! -e /var/lib/tessaro/registry/HKCU.reg ] || fail "HKEY_CURRENT_USER went to the machine folder"
reg "$WORK/home1" "${member[@]}" tessaro-reg set 'HKLM\Software\Korvex\Tavor' Password 1234
[ "$(stat -c '%a %G' /var/lib/tessaro/registry/HKLM.reg)" = "660 tessaro" ] ||
    fail "the machine hive is $(stat -c '%a %G' /var/lib/tessaro/registry/HKLM.reg)"
set +e
refusal=$(reg "$WORK/home2" "${outsider[@]}" tessaro-reg set 'HKLM\Software\Korvex\Tavor' Password 0000 2>&1)
refusal_code=$?
set -e
[ "$refusal_code" -eq 3 ] && [[ "$refusal" == *"group tessaro"* ]] || fail "an outsider's machine write: $refusal_code $refusal"
[ ! -e "$WORK/home2/.config/tessaro/registry/HKLM.reg" ] || fail "an outsider's machine write went to their own folder"
help=$(reg "$WORK/home2" "${outsider[@]}" tessaro-reg --help)
[[ "$help" == *"$WORK/home2/.config/tessaro/registry"* && "$help" == *"/var/lib/tessaro/registry"* ]] ||
    fail "tessaro-reg --help does not name the folders: $help"
pass "two users' HKEY_CURRENT_USER apart; machine hive 0660 tessaro; outsider refused: $refusal"

rm -rf "$home/.config" "$home/.local"
dpkg --purge "${PACKAGE_LIST[@]}" > "$WORK/dpkg.log" 2>&1 || { cat "$WORK/dpkg.log" >&2; fail "dpkg --purge"; }
[ ! -e /var/lib/tessaro ] || fail "purge left /var/lib/tessaro"
[ ! -e "$real_tempora" ] && [ ! -e "$program_dir" ] || fail "purge left $program_dir"
[ -z "$(dpkg-statoverride --list | grep tessaro)" ] || fail "purge left overrides: $(dpkg-statoverride --list | grep tessaro)"
pass "purge removes the packages, the registry folder and the overrides"
