#!/usr/bin/env bash
# Makes i386 binaries runnable and prints how: "native" where the kernel runs
# 32-bit x86 code, "emulated" where it cannot (IA-32 emulation off, as on some
# virtual machines) and i386 ELF binaries are handed to qemu-i386 through
# binfmt_misc, "absent" (and why, on standard error) where neither can be had,
# as in a container that may not register with binfmt_misc. Idempotent;
# registering needs root.
#
# TARNE_I386=emulated takes the emulated path on any machine: run-tests.sh
# then runs inside a user and mount namespace of its own, where this script
# mounts a private binfmt_misc whose qemu-i386 entry takes every i386
# program of the run (it precedes the kernel's own ELF loader) and nothing
# outside it; the machine is left as it was.
set -euo pipefail

binfmt=/proc/sys/fs/binfmt_misc
entry=$binfmt/qemu-i386
probe_dir=$(mktemp -d)
restore_entry=no
# The emulator's entry is switched off only while the kernel is asked, and
# switched on again however this script ends.
on_exit() {
  if [ "$restore_entry" = yes ]; then echo 1 > "$entry"; fi
  rm -rf "$probe_dir"
}
trap on_exit EXIT
printf 'int main(void) { return 0; }\n' > "$probe_dir/probe.c"
gcc -m32 -o "$probe_dir/probe" "$probe_dir/probe.c"

register() {
  magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
  mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
  echo ":qemu-i386:M::${magic}:${mask}:$(command -v qemu-i386):F" > "$binfmt/register"
}

if [ "${TARNE_I386:-}" = emulated ]; then
  if grep -qE '^ +0 +0 +4294967295$' /proc/self/uid_map; then
    echo "enable-i386: TARNE_I386=emulated needs a user namespace of its own (scripts/run-tests.sh enters one)" >&2
    exit 1
  fi
  mount -t binfmt_misc binfmt_misc "$binfmt"
  register
  "$probe_dir/probe"
  echo emulated
  exit 0
fi

# Ask the kernel itself, with the emulator's entry out of the way (a test
# run's own /proc may hide the machine's binfmt_misc mount). A container
# without CAP_SYS_ADMIN may neither mount binfmt_misc nor change it.
if [ ! -e "$binfmt/register" ]; then
  mount -t binfmt_misc binfmt_misc "$binfmt" 2>/dev/null || true
fi
if [ -e "$entry" ] && grep -qx enabled "$entry"; then
  if ! (echo 0 > "$entry") 2>/dev/null; then
    # The kernel cannot be asked alone: the emulator's entry, which cannot
    # be switched off, answers for it.
    "$probe_dir/probe"
    echo emulated
    exit 0
  fi
  restore_entry=yes
fi
if "$probe_dir/probe" 2>/dev/null; then
  echo native
  exit 0
fi

if [ -e "$entry" ]; then
  echo 1 > "$entry"
elif [ ! -e "$binfmt/register" ] || ! register 2>/dev/null; then
  why="binfmt_misc cannot be mounted here"
  [ -e "$binfmt/register" ] && why="registering qemu-i386 with binfmt_misc was refused"
  echo "enable-i386: i386 code runs neither natively nor through qemu-i386 here ($why)" >&2
  echo absent
  exit 0
fi
"$probe_dir/probe"
echo emulated
