#!/usr/bin/env bash
# Makes i386 binaries runnable. Where the kernel cannot execute 32-bit x86
# code (IA-32 emulation off, as on some virtual machines), i386 ELF binaries
# are handed to qemu-i386 through binfmt_misc. Idempotent; needs root the
# first time.
set -euo pipefail

probe_dir=$(mktemp -d)
trap 'rm -rf "$probe_dir"' EXIT
printf 'int main(void) { return 0; }\n' > "$probe_dir/probe.c"
gcc -m32 -o "$probe_dir/probe" "$probe_dir/probe.c"
if "$probe_dir/probe" 2>/dev/null; then
  exit 0
fi

binfmt=/proc/sys/fs/binfmt_misc
if [ ! -e "$binfmt/register" ]; then
  mount -t binfmt_misc binfmt_misc "$binfmt"
fi
if [ ! -e "$binfmt/qemu-i386" ]; then
  magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
  mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
  echo ":qemu-i386:M::${magic}:${mask}:$(command -v qemu-i386):F" > "$binfmt/register"
fi
"$probe_dir/probe"
echo "enable-i386: i386 binaries run through qemu-i386 on this machine" >&2
