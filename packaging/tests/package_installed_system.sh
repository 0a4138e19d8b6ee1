# The package installed with dpkg into a throwaway view of this machine (a private mount
# namespace with overlays over /usr, /etc and /var; nothing reaches the real system): the
# maintainer script creates the group and the shared registry folder and gives tempora the
# capability to set the clock; the installed tempora, started by an ordinary user, then runs in
# secure-execution mode with that capability, finds its libraries without $ORIGIN and loads a
# module from beside its real file. Purging removes the registry folder.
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

dpkg -i "$DEB" > "$WORK/dpkg.log" 2>&1 || { cat "$WORK/dpkg.log" >&2; fail "dpkg -i"; }
real_tempora=$(readlink -f "$INSTALL_PREFIX/$INSTALL_BINDIR/tempora")
[ "$real_tempora" = "$INSTALL_PREFIX/$PRIVATE_LIBDIR/tempora" ] || fail "tempora on PATH leads to $real_tempora"

gid=$(getent group tessaro | cut -d: -f3)
[ -n "$gid" ] || fail "postinst created no tessaro group"
[ "$(stat -c '%a %U %G' /var/lib/tessaro/registry)" = "2775 root tessaro" ] ||
    fail "registry folder is $(stat -c '%a %U %G' /var/lib/tessaro/registry)"
pass "group tessaro ($gid) and /var/lib/tessaro/registry 2775 root:tessaro"

if grep -q "cannot set the clock" "$WORK/dpkg.log"; then
    skip "the package could not give the capability here: $(grep 'cannot set the clock' "$WORK/dpkg.log")"
fi
capability=$(getcap "$real_tempora")
[[ "$capability" == *cap_sys_time=ep* ]] || fail "tempora lacks the capability: $capability"
pass "$capability"

# An operator (here: nobody, member of tessaro) starts the installed shell.
cp "$PROBE_MODULE" "$(dirname "$real_tempora")/"
home="$WORK/home"
mkdir -m 777 "$home" "$WORK/registry"
env -i PATH=/usr/bin:/bin HOME="$home" QT_QPA_PLATFORM=offscreen TESSARO_CLOCK=simulated \
    TESSARO_REGISTRY_DIR="$WORK/registry" LD_LIBRARY_PATH=/nonexistent \
    setpriv --reuid=nobody --regid=nogroup --groups="$gid" tempora > "$WORK/tempora.out" 2>&1 &
pid=$!
cleanup_hooks+=("kill -KILL $pid 2>/dev/null")
if ! wait_for_files 30 "$home/.config/tessaro/Tempora.ini" "$home/.local/state/tessaro/Tempora.log"; then
    cat "$WORK/tempora.out" >&2
    fail "the installed tempora did not start and load its module"
fi

AT_SECURE=23   # elf.h
secure=$(od -An -tu8 -w16 -v "/proc/$pid/auxv" | awk -v t="$AT_SECURE" '$1 == t {print $2}')
effective=$(sed -n 's/^CapEff:[[:space:]]*//p' "/proc/$pid/status")
CAP_SYS_TIME_BIT=25
stop_process "$pid"
[ "$secure" = 1 ] || fail "tempora did not run in secure-execution mode (AT_SECURE=$secure)"
[ $(( (0x$effective >> CAP_SYS_TIME_BIT) & 1 )) -eq 1 ] || fail "tempora ran without CAP_SYS_TIME (CapEff $effective)"
grep -qx "Folder=$(dirname "$real_tempora")" "$home/.config/tessaro/Tempora.ini" || fail "module not loaded from beside tempora"
pass "installed tempora: secure execution, CAP_SYS_TIME effective, libraries and module found"

rm -f "$(dirname "$real_tempora")/$(basename "$PROBE_MODULE")"
dpkg --purge tessaro > "$WORK/dpkg.log" 2>&1 || { cat "$WORK/dpkg.log" >&2; fail "dpkg --purge"; }
[ ! -e /var/lib/tessaro ] || fail "purge left /var/lib/tessaro"
[ ! -e "$real_tempora" ] || fail "purge left $real_tempora"
pass "purge removes the package and the registry folder"
