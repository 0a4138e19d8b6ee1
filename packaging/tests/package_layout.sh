# The package holds the layout: every installed file, the programs on PATH with the shell's real
# file beside its modules, versioned libraries, run paths that work in secure-execution mode,
# dependencies computed from the binaries, and the maintainer scripts.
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

# What the build made, the package holds: programs on PATH, the GNSS module beside the shell.
for program in tempora tavor tessaro-reg es-server es-send nmea-sim tavor-sim tessaro-clocks; do
    [ -x "$BUILD_BIN/$program" ] || continue
    [ -x "$P/$INSTALL_BINDIR/$program" ] || fail "$program is not on PATH"
done
for module in "$BUILD_BIN"/TimeDrv*.so; do
    [ -e "$module" ] || continue
    [ -f "$P/$PRIVATE_LIBDIR/$(basename "$module")" ] || fail "$(basename "$module") is not beside the shell"
done
for file in include/tessaro/EventLink.h include/tessaro/TesTools.h \
            "$INSTALL_LIBDIR/pkgconfig/tessaro-eventlink.pc" "$INSTALL_LIBDIR/pkgconfig/tessaro-testools.pc" \
            share/applications/tessaro-tempora.desktop share/icons/hicolor/scalable/apps/tessaro-tempora.svg \
            lib/systemd/system/tessaro-es-server.service; do
    [ -f "$P/$file" ] || fail "missing: $file"
done
if [ -x "$BUILD_BIN/tavor" ]; then
    for file in share/applications/tessaro-tavor.desktop share/icons/hicolor/scalable/apps/tessaro-tavor.svg \
                share/tessaro/autostart/tessaro-tavor.desktop; do
        [ -f "$P/$file" ] || fail "missing for tavor: $file"
    done
fi
# Every desktop entry starts a program on PATH and shows an icon of the package.
entries=0
for entry in "$P"/share/applications/*.desktop "$P"/share/tessaro/autostart/*.desktop; do
    [ -f "$entry" ] || continue
    exec=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
    icon=$(sed -n 's/^Icon=//p' "$entry")
    [ -x "$P/$INSTALL_BINDIR/$exec" ] || fail "$(basename "$entry") starts '$exec', which is not on PATH"
    [ -f "$P/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "$(basename "$entry") shows icon '$icon', which the package lacks"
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

# Dependencies come from the binaries; maintainer scripts are there and executable.
depends=$(dpkg-deb -f "$DEB" Depends)
for dependency in libc6 libstdc++6 libqt6widgets6; do
    grep -q "$dependency" <<<"$depends" || fail "Depends lacks $dependency: $depends"
done
dpkg-deb -e "$DEB" "$WORK/control"
for script in postinst postrm; do [ -x "$WORK/control/$script" ] || fail "no executable $script"; done
grep -q "setcap cap_sys_time" "$WORK/control/postinst" || fail "postinst does not give the capability"
# ... to the real file of each window program (setcap refuses a link), wherever PATH leads.
for program in tempora tavor; do
    [ -x "$BUILD_BIN/$program" ] || continue
    real=$(readlink -f "$P/$INSTALL_BINDIR/$program")
    given=
    while IFS= read -r path; do
        [ -f "$WORK/root$path" ] && [ ! -L "$WORK/root$path" ] && [ "$(readlink -f "$WORK/root$path")" = "$real" ] && given=$path
    done < <(sed -n 's/^ *give_time_capability "\(.*\)"$/\1/p' "$WORK/control/postinst")
    [ -n "$given" ] || fail "postinst does not give $program's real file the capability"
    pass "postinst gives $given the capability to set the clock"
done
grep -qx "activate-noawait ldconfig" "$WORK/control/triggers" || fail "no ldconfig trigger for the libraries"
pass "Depends: $depends"

# The unit starts a program of the package.
exec_start=$(sed -n 's/^ExecStart=\([^ ]*\).*/\1/p' "$P/lib/systemd/system/tessaro-es-server.service")
[ -x "$WORK/root$exec_start" ] || fail "the unit starts $exec_start, which the package lacks"
pass "layout complete"
