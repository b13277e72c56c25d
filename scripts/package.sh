#!/usr/bin/env bash
# Builds the three packages into build/packages/: the Debian package
# tarne-mark_<version>_amd64.deb and the tarball
# tarne-mark-<version>-linux-x86_64.tar.gz from the release preset, and the
# Windows zip tarne_mark-<version>-win32.zip from the win32-release preset. Installs what
# it needs first (scripts/install-deps.sh package).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh package
out=build/packages
rm -rf "$out"
mkdir -p "$out"
for preset in release win32-release; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j"$(nproc)" >/dev/null
  # A package of an earlier version must not be taken for this one.
  rm -rf "build/$preset/packages"
  (cd "build/$preset" && cpack >/dev/null)
  cp "build/$preset/packages/"tarne* "$out/"
done
ls -l "$out"
test "$(ls "$out" | wc -l)" -eq 3
