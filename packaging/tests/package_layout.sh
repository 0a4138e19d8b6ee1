# The packages hold the layout: every installed file in the package it belongs to, the programs on
# PATH with their manual pages and the shell's real file beside its modules, versioned libraries
# with symbols files, run paths without $ORIGIN, dependencies, and the maintainer scripts that
# give the right to set the clock to the clock-step program alone.
source "$(dirname "$0")/package_lib.sh"

unpack_package "$WORK/root"
P=$PREFIX_DIR

# Everything the install rules name is in the package, and nothing a user writes.
while IFS= read -r file; do
    [ -n "$file" ] || continue
    [ -e "$P/$file" ] || [ -L "$P/$file" ] || fail "missing from the package: $file"
done < "$INSTALLED_FILES"
pass "$(grep -c . "$INSTALLED_FILES") installed files present"
[ -z "$(find "$WORK/root" -name 'Tempora.*')" ] || fail "the package holds a user's file"

# What the build made, the packages hold, each file in its own package.
declare -A owner=()
for package in "${PACKAGE_LIST[@]}"; do
    while IFS= read -r path; do [ -z "$path" ] || owner["$path"]=$package; done < <(dpkg-deb --fsys-tarfile "$(deb_of "$package")" | tar -t | sed 's|^\./|/|; s|/$||')
done
belongs() {   # belongs PACKAGE PATH-BELOW-THE-PREFIX
    [ "${owner["$INSTALL_PREFIX/$2"]:-none}" = "$1" ] || fail "$2 is in ${owner["$INSTALL_PREFIX/$2"]:-no package}, expected $1"
}
for program in tempora tavor tessaro-reg; do
    [ -x "$BUILD_BIN/$program" ] || continue
    [ -x "$P/$INSTALL_BINDIR/$program" ] || fail "$program is not on PATH"
    belongs tessaro "$INSTALL_BINDIR/$program"
    belongs tessaro "share/man/man1/$program.1.gz"
done
for program in es-server es-send nmea-sim tavor-sim tessaro-clocks; do
    [ -x "$BUILD_BIN/$program" ] || continue
    belongs tessaro-tools "$INSTALL_BINDIR/$program"
    belongs tessaro-tools "share/man/man1/$program.1.gz"
done
for module in "$BUILD_BIN"/TimeDrv*.so; do
    [ -e "$module" ] || continue
    belongs tessaro "$PRIVATE_LIBDIR/$(basename "$module")"
done
belongs tessaro "$PRIVATE_LIBDIR/tessaro-clock-step"
belongs libeventlink1 "$INSTALL_LIBDIR/libEventLink.so.$PACKAGE_VERSION"
belongs libtestools1 "$INSTALL_LIBDIR/libTesTools.so.$PACKAGE_VERSION"
for file in include/tessaro/EventLink.h include/tessaro/TesTools.h "$INSTALL_LIBDIR/libEventLink.so" "$INSTALL_LIBDIR/libTesTools.so" \
            "$INSTALL_LIBDIR/pkgconfig/tessaro-eventlink.pc" "$INSTALL_LIBDIR/pkgconfig/tessaro-testools.pc"; do
    belongs tessaro-dev "$file"
done
belongs tessaro-tools lib/systemd/system/tessaro-es-server.service
[ "${owner[/var/lib/tessaro/registry]:-}" = tessaro ] || fail "the registry folder is not in the package tessaro"
for package in "${PACKAGE_LIST[@]}"; do
    for doc in copyright changelog.gz; do belongs "$package" "share/doc/$package/$doc"; done
done
pass "programs, tools, libraries and development files each in their package"

# Every program on PATH has its manual page.
for program in "$P/$INSTALL_BINDIR"/*; do
    [ -f "$P/share/man/man1/$(basename "$program").1.gz" ] || fail "no manual page for $(basename "$program")"
done
for file in share/applications/tessaro-tempora.desktop share/icons/hicolor/scalable/apps/tessaro-tempora.svg \
            share/metainfo/org.example.tessaro.tempora.metainfo.xml; do
    [ -f "$P/$file" ] || fail "missing: $file"
done
if [ -x "$BUILD_BIN/tavor" ]; then
    for file in share/applications/tessaro-tavor.desktop share/icons/hicolor/scalable/apps/tessaro-tavor.svg \
                share/tessaro/autostart/tessaro-tavor.desktop share/metainfo/org.example.tessaro.tavor.metainfo.xml; do
        [ -f "$P/$file" ] || fail "missing for tavor: $file"
    done
fi
# Every desktop entry starts a program on PATH, shows an icon of the package and names the
# window class by which docks match its windows.
entries=0
for entry in "$P"/share/applications/*.desktop "$P"/share/tessaro/autostart/*.desktop; do
    [ -f "$entry" ] || continue
    exec=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
    icon=$(sed -n 's/^Icon=//p' "$entry")
    [ -x "$P/$INSTALL_BINDIR/$exec" ] || fail "$(basename "$entry") starts '$exec', which is not on PATH"
    [ -f "$P/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "$(basename "$entry") shows icon '$icon', which the package lacks"
    [ "$(sed -n 's/^StartupWMClass=//p' "$entry")" = "$exec" ] || fail "$(basename "$entry") lacks StartupWMClass=$exec"
    entries=$((entries + 1))
done
pass "$entries desktop entries start programs on PATH with their icons"

# The shell on PATH is a link to the real file in the private folder, where its modules live.
[ -L "$P/$INSTALL_BINDIR/tempora" ] || fail "bin/tempora is not a link"
[ "$(readlink -f "$P/$INSTALL_BINDIR/tempora")" = "$(readlink -f "$P/$PRIVATE_LIBDIR/tempora")" ] ||
    fail "bin/tempora does not lead to $PRIVATE_LIBDIR/tempora"
pass "tempora on PATH leads to its private folder"

# Libraries: versioned file, SONAME link, development link.
for lib in EventLink TesTools; do
    base="$P/$INSTALL_LIBDIR/lib$lib.so"
    soname=$(readelf -d "$base.$PACKAGE_VERSION" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
    [ "$soname" = "lib$lib.so.${PACKAGE_VERSION%%.*}" ] || fail "lib$lib SONAME is '$soname'"
    [ "$(readlink "$base")" = "$soname" ] && [ "$(readlink "$base.${PACKAGE_VERSION%%.*}")" = "lib$lib.so.$PACKAGE_VERSION" ] ||
        fail "lib$lib links are wrong"
done
pass "libraries carry SONAME and version"

# Secure-execution mode ignores $ORIGIN: no installed binary may rely on it.
binaries=0
while IFS= read -r -d '' elf; do
    [ "$(head -c 4 "$elf")" = $'\x7fELF' ] || continue
    runpath=$(readelf -d "$elf" | sed -n 's/.*(\(RUNPATH\|RPATH\)).*\[\(.*\)\]/\2/p')
    case "$runpath" in *'$ORIGIN'*) fail "$elf has run path $runpath" ;; esac
    [ "$runpath" = "$INSTALL_RPATH" ] || fail "$elf has run path '$runpath', expected '$INSTALL_RPATH'"
    binaries=$((binaries + 1))
done < <(find "$P" -type f -print0)
[ "$binaries" -ge 6 ] || fail "only $binaries binaries in the package"
pass "$binaries binaries, run paths without \$ORIGIN ('${INSTALL_RPATH:-none: libraries in the system folder}')"

# Dependencies: computed from the binaries, the libraries of this build by version at least.
depends=$(dpkg-deb -f "$(deb_of tessaro)" Depends)
for dependency in libc6 libstdc++6 libqt6widgets6 passwd "libeventlink1 (>= $PACKAGE_VERSION)" "libtestools1 (>= $PACKAGE_VERSION)"; do
    grep -qF "$dependency" <<<"$depends" || fail "tessaro's Depends lacks $dependency: $depends"
done
grep -qF "libeventlink1 (>= $PACKAGE_VERSION)" <<<"$(dpkg-deb -f "$(deb_of tessaro-tools)" Depends)" ||
    fail "tessaro-tools does not depend on libeventlink1"
for package in libeventlink1 libtestools1; do
    dpkg-deb -e "$(deb_of "$package")" "$WORK/control-$package"
    grep -qx "activate-noawait ldconfig" "$WORK/control-$package/triggers" || fail "no ldconfig trigger in $package"
    grep -q "^lib.*\.so\.1 $package #MINVER#" "$WORK/control-$package/symbols" || fail "no symbols file in $package"
    # Every symbol of the committed list is still exported.
    committed="$TEST_SOURCES/../debian/$package.symbols"
    library="$P/$INSTALL_LIBDIR/$(head -n1 "$committed" | cut -d' ' -f1)"
    exported=$(nm -D --defined-only "$library" | awk '{print $3}')
    missing=$(sed -n 's/^ \([^@ ]*\)@.*/\1/p' "$committed" | grep -vxF -f <(printf '%s\n' "$exported") || true)
    [ -z "$missing" ] || fail "$(basename "$library") no longer exports symbols of packaging/debian/$package.symbols (a new SONAME is due):
$missing"
    grep -q " $package (>= $PACKAGE_VERSION)" "$WORK/control-$package/shlibs" || fail "$package's shlibs pin a version: $(cat "$WORK/control-$package/shlibs")"
done
pass "library packages carry symbols, shlibs by minimum version and the ldconfig trigger"

# The right to set the clock: the postinst hands the clock-step program to the group and gives it,
# and only it, the capability; the window programs never get one.
dpkg-deb -e "$(deb_of tessaro)" "$WORK/control"
for script in postinst postrm; do [ -x "$WORK/control/$script" ] || fail "no executable $script"; done
given=$(sed -n 's/^ *give_time_capability "\(.*\)"$/\1/p' "$WORK/control/postinst")
clock_step=$INSTALL_PREFIX/$PRIVATE_LIBDIR/tessaro-clock-step
[ "$given" = '$CLOCK_STEP' ] && grep -qx "CLOCK_STEP=$clock_step" "$WORK/control/postinst" ||
    fail "postinst gives the capability to '$given', expected $clock_step alone"
[ -f "$WORK/root$clock_step" ] && [ ! -L "$WORK/root$clock_step" ] || fail "$clock_step is not a file of the package"
grep -q 'override root "$GROUP" 0750 "$CLOCK_STEP"' "$WORK/control/postinst" || fail "postinst does not keep the clock-step program to the group"
grep -q 'override root "$GROUP" 2770 "$REGISTRY"' "$WORK/control/postinst" || fail "postinst does not keep the registry to the group"
! grep -qE 'setcap.*(tempora|tavor)' "$WORK/control/postinst" || fail "postinst gives a window program a capability"
# The program that will carry the capability loads nothing but libc and is built hardened.
needed=$(readelf -d "$WORK/root$clock_step" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | tr '\n' ' ')
[ "$needed" = "libc.so.6 " ] || fail "tessaro-clock-step needs more than libc: $needed"
flags=$(readelf -d "$WORK/root$clock_step" | sed -n 's/.*(FLAGS_1).*Flags: *//p')
[[ "$flags" == *NOW* && "$flags" == *PIE* ]] || fail "tessaro-clock-step is not linked with -z now and PIE: $flags"
readelf -lW "$WORK/root$clock_step" | grep -q GNU_RELRO || fail "tessaro-clock-step has no RELRO"
readelf -sW "$WORK/root$clock_step" | grep -q '__stack_chk_fail\|__.*_chk@' || fail "tessaro-clock-step has no stack protector or fortified calls"
pass "postinst: $clock_step alone gets cap_sys_time, root:tessaro 0750; it needs only libc, full RELRO, PIE, fortified"

# The unit starts a program of the package.
for unit in "$P"/lib/systemd/system/*.service; do
    exec_start=$(sed -n 's/^ExecStart=\([^ ]*\).*/\1/p' "$unit")
    [ -x "$WORK/root$exec_start" ] || fail "$(basename "$unit") starts $exec_start, which the packages lack"
done
pass "layout complete"
