# Builds the Debian packages from the build tree into the scratch folder, as `make package` does
# into the build folder.
set -euo pipefail
config=$1
rm -rf "$PACKAGE_SCRATCH"
mkdir -p "$PACKAGE_SCRATCH"
cpack --config "$config" -G DEB -B "$PACKAGE_SCRATCH" > "$PACKAGE_SCRATCH/cpack.log" 2>&1 ||
    { cat "$PACKAGE_SCRATCH/cpack.log" >&2; echo "FAIL: cpack" >&2; exit 1; }
rm -rf "$PACKAGE_SCRATCH/_CPack_Packages"
for package in $PACKAGES; do
    deb="$PACKAGE_SCRATCH/${package}_${PACKAGE_VERSION}_$(dpkg --print-architecture).deb"
    [ -f "$deb" ] || { ls -l "$PACKAGE_SCRATCH" >&2; echo "FAIL: expected $deb" >&2; exit 1; }
    echo "ok: built $deb"
done
