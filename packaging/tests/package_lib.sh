# Shared by the package tests: where the packages are, failing and skipping, a private work folder
# removed at exit, and an unpacked copy of the package.
# (No `| grep -q` under pipefail: grep's early exit can kill the writer and fail the pipeline.)
set -euo pipefail

ARCH=$(dpkg --print-architecture)
SKIP_CODE=77   # the tests' SKIP_RETURN_CODE

fail() { echo "FAIL: $*" >&2; exit 1; }
skip() { echo "SKIP: $*"; exit "$SKIP_CODE"; }
pass() { echo "ok: $*"; }

# The package file of one package of the build ($PACKAGES lists them, the programs' first).
deb_of() { echo "$PACKAGE_SCRATCH/${1}_${PACKAGE_VERSION}_${ARCH}.deb"; }
read -r -a PACKAGE_LIST <<<"$PACKAGES"
DEBS=()
for package in "${PACKAGE_LIST[@]}"; do
    DEBS+=("$(deb_of "$package")")
    [ -f "${DEBS[-1]}" ] || fail "no package at ${DEBS[-1]}"
done

# A private folder for this test, world-traversable so that another user can run programs in it.
WORK=$(mktemp -d "$PACKAGE_SCRATCH/work.XXXXXX")
chmod 755 "$WORK"
cleanup_hooks=()
cleanup() {
    local i
    for ((i = ${#cleanup_hooks[@]} - 1; i >= 0; i--)); do eval "${cleanup_hooks[i]}" || true; done
    rm -rf "$WORK"
}
trap cleanup EXIT

# Unpacks every package into $1 (created); PREFIX_DIR is the prefix inside it.
unpack_package() {
    local deb
    mkdir -p "$1"
    for deb in "${DEBS[@]}"; do dpkg-deb -x "$deb" "$1"; done
    PREFIX_DIR="$1$INSTALL_PREFIX"
}

# The words that run a command as an ordinary user: none when the test is not root, else a
# switch to nobody (setpriv execs the command, so a background job's pid is the program's).
AS_USER=()
if [ "$(id -u)" -eq 0 ]; then AS_USER=(setpriv --reuid=nobody --regid=nogroup --clear-groups); fi
user_can_switch() { [ "$(id -u)" -ne 0 ] || command -v setpriv >/dev/null; }

# Waits up to $1 seconds for every following file to exist.
wait_for_files() {
    local seconds=$1 step=0 file missing
    shift
    while [ "$step" -lt $((seconds * 10)) ]; do
        missing=
        for file in "$@"; do [ -s "$file" ] || missing=$file; done
        [ -z "$missing" ] && return 0
        sleep 0.1
        step=$((step + 1))
    done
    echo "still missing after ${seconds}s: $missing" >&2
    return 1
}

# Sends TERM to $1 and waits up to 10 s for it to end, then KILL.
stop_process() {
    local pid=$1 step=0
    kill -TERM "$pid" 2>/dev/null || return 0
    while kill -0 "$pid" 2>/dev/null && [ "$step" -lt 100 ]; do sleep 0.1; step=$((step + 1)); done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}
