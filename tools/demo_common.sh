# Sourced by the demo scripts: section headings, and the background processes a script starts
# (appended to `pids`), ended when the script exits.
step() { printf '\n== %s\n' "$*"; }
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null || true; }
trap cleanup EXIT
