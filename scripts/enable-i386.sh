#!/usr/bin/env bash
# Makes i386 binaries runnable and prints how: "native" where the kernel runs
# 32-bit x86 code, "emulated" where it cannot (IA-32 emulation off, as on some
# virtual machines) and i386 ELF binaries are handed to qemu-i386 through
# binfmt_misc. Idempotent; changing the entry needs root, and a caller that
# wants the machine left as it was saves --state first and --restores it.
#
# TARNE_I386=emulated takes the emulated path even where the kernel runs
# 32-bit code, so that the slow case can be measured on any machine; the
# binfmt entry precedes the kernel's own ELF loader.
#
#   enable-i386.sh               make i386 binaries run, print native|emulated
#   enable-i386.sh --state       print the entry's state: absent|enabled|disabled
#   enable-i386.sh --restore S   put the entry back into state S
set -euo pipefail

binfmt=/proc/sys/fs/binfmt_misc
entry=$binfmt/qemu-i386

entry_state() {
  if [ ! -e "$entry" ]; then echo absent
  elif grep -qx enabled "$entry"; then echo enabled
  else echo disabled
  fi
}

register_entry() {
  if [ ! -e "$binfmt/register" ]; then
    mount -t binfmt_misc binfmt_misc "$binfmt"
  fi
  if [ -e "$entry" ]; then
    echo 1 > "$entry"
  else
    magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
    mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
    echo ":qemu-i386:M::${magic}:${mask}:$(command -v qemu-i386):F" > "$binfmt/register"
  fi
}

case "${1:-}" in
  --state)
    entry_state
    exit 0
    ;;
  --restore)
    case "${2:-}" in
      absent) [ -e "$entry" ] && echo -1 > "$entry" ;;
      enabled) register_entry ;;
      disabled) [ -e "$entry" ] && echo 0 > "$entry" ;;
      *) echo "enable-i386: --restore takes absent, enabled or disabled" >&2; exit 2 ;;
    esac
    exit 0
    ;;
  "") ;;
  *) echo "enable-i386: unknown argument $1" >&2; exit 2 ;;
esac

probe_dir=$(mktemp -d)
trap 'rm -rf "$probe_dir"' EXIT
printf 'int main(void) { return 0; }\n' > "$probe_dir/probe.c"
gcc -m32 -o "$probe_dir/probe" "$probe_dir/probe.c"

if [ "${TARNE_I386:-}" = emulated ]; then
  register_entry
  "$probe_dir/probe"
  echo emulated
  exit 0
fi

# Ask the kernel itself, with the emulator's entry out of the way; where the
# kernel runs the probe, the entry stays off, so that "native" is true of
# every i386 program that follows (the caller restores the entry afterwards).
if [ "$(entry_state)" = enabled ]; then
  echo 0 > "$entry"
fi
if "$probe_dir/probe" 2>/dev/null; then
  echo native
  exit 0
fi

register_entry
"$probe_dir/probe"
echo emulated
