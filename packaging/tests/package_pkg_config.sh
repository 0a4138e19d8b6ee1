# Another program of the installation builds against the unpacked libraries with pkg-config
# alone, and runs: a C program against EventLink.h, a C++ one against TesTools.h.
source "$(dirname "$0")/package_lib.sh"

command -v pkg-config >/dev/null || skip "pkg-config is not installed"
unpack_package "$WORK/root"
export PKG_CONFIG_PATH="$PREFIX_DIR/$INSTALL_LIBDIR/pkgconfig" PKG_CONFIG_LIBDIR= PKG_CONFIG_SYSROOT_DIR="$WORK/root"
export LD_LIBRARY_PATH="$PREFIX_DIR/$INSTALL_LIBDIR"

[ "$(pkg-config --modversion tessaro-eventlink)" = "$PACKAGE_VERSION" ] || fail "tessaro-eventlink version"

# shellcheck disable=SC2046  # pkg-config's words are meant to split
cc -std=c11 -Wall -Werror -o "$WORK/eventlink-client" "$TEST_SOURCES/eventlink_client.c" \
    $(pkg-config --cflags --libs tessaro-eventlink) || fail "a C program does not build against EventLink.h"
"$WORK/eventlink-client" || fail "the C program against libEventLink failed"
used=$(ldd "$WORK/eventlink-client" | grep libEventLink || true)
[[ "$used" == *"$PREFIX_DIR/$INSTALL_LIBDIR/libEventLink.so.1 "* ]] || fail "the C program did not use the unpacked library: $used"

# shellcheck disable=SC2046
c++ -std=c++20 -Wall -Werror -o "$WORK/testools-client" "$TEST_SOURCES/testools_client.cpp" \
    $(pkg-config --cflags --libs tessaro-testools) || fail "a C++ program does not build against TesTools.h"
"$WORK/testools-client" || fail "the C++ program against libTesTools failed"
pass "C and C++ programs built with pkg-config and ran"
