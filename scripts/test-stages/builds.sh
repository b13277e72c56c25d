# shellcheck shell=bash disable=SC2154
# Builds the presets native, asan, linux-i386 and win32 (its tier's targets), side by side.
# Reads tier_targets, which the tier stage sets.

# The four builds side by side: a warm build is mostly configuring and
# linking, one process each.
build_every_preset() {
  step "builds of native, asan, linux-i386 and win32, side by side"
  local preset
  for preset in native asan linux-i386; do
    side_by_side "build-$preset" build_preset "$preset"
  done
  side_by_side build-win32 build_preset win32 "${tier_targets[@]}"
  all_side_by_side_end
}

build_preset() { # preset targets...
  local preset=$1; shift
  cmake --preset "$preset" >/dev/null && cmake --build --preset "$preset" -j"$(nproc)" "$@" >/dev/null
}
