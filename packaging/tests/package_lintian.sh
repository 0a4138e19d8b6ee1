# The packages pass lintian's checks at errors and warnings, pedantic tags shown.
source "$(dirname "$0")/package_lib.sh"

command -v lintian >/dev/null || skip "lintian is not installed"
# Run as root, lintian refuses unless told that it may.
root_option=()
[ "$(id -u)" -ne 0 ] || root_option=(--allow-root)
if ! lintian "${root_option[@]}" --pedantic --display-info --fail-on error,warning "${DEBS[@]}" > "$WORK/lintian.txt" 2>&1; then
    cat "$WORK/lintian.txt" >&2
    fail "lintian: $(grep -c '^[EW]:' "$WORK/lintian.txt") errors and warnings"
fi
cat "$WORK/lintian.txt"
pass "lintian: no errors or warnings in ${#DEBS[@]} packages ($(grep -c '^[IPX]:' "$WORK/lintian.txt" || true) notes)"
