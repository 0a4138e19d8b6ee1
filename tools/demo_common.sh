# Sourced by the demo scripts: their folders, section headings, and the background processes a
# script starts (appended to `pids`), ended when the script exits.

# demo_folder BUILD-DIR [NAME]: sets BUILD (build/ when empty) and OUT, $BUILD/demo/NAME made
# afresh ($BUILD/demo without a name).
demo_folder() {
  BUILD=$(cd "${1:-build}" && pwd)
  OUT=$BUILD/demo${2:+/$2}
  rm -rf "$OUT"
  mkdir -p "$OUT"
}

# The demo's own registry folder, the simulated clock and a private runtime folder, under OUT.
demo_private_session() {
  export TESSARO_REGISTRY_DIR=$OUT/registry TESSARO_CLOCK=simulated XDG_RUNTIME_DIR=$OUT/runtime
  mkdir -p "$TESSARO_REGISTRY_DIR"
  mkdir -p -m 0700 "$XDG_RUNTIME_DIR"
}

# shell_folder DIR [MODULE...]: a shell's program folder as an installation lays it out, DIR/bin
# with tempora and the modules, DIR/lib the build's libraries.
shell_folder() {
  local dir=$1
  shift
  mkdir -p "$dir/bin"
  cp "$BUILD/bin/tempora" "$@" "$dir/bin/"
  ln -s "$BUILD/lib" "$dir/lib"
}

step() { printf '\n== %s\n' "$*"; }
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null || true; }
trap cleanup EXIT
