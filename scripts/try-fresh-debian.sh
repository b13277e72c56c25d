#!/usr/bin/env bash
# Tries README's first command where a newcomer meets it: in a fresh Debian 12
# root file system (mmdebstrap, minbase) that holds git and nothing else, as
# root, in a clone of this repository's HEAD. Prints the command's output and
# its wall time. Not part of the test command: it downloads a whole system.
# Usage: scripts/try-fresh-debian.sh [WORK_DIR]   (run as root)
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
work=${1:-$(mktemp -d /var/tmp/fresh-debian.XXXXXX)}
root=$work/root
mkdir -p "$work"

command -v mmdebstrap >/dev/null || { apt-get update -qq && apt-get install -y -qq mmdebstrap >/dev/null; }

first=$(grep -m1 '^    scripts/install-deps.sh run && ' README.md | sed 's/^    //')
[ -n "$first" ] || { echo "try-fresh-debian: README's first command not found" >&2; exit 1; }

start=$(date +%s)
mmdebstrap --quiet --variant=minbase --include=git,ca-certificates bookworm "$root" http://deb.debian.org/debian
echo "== fresh root made in $(( $(date +%s) - start )) s"
git clone --quiet --no-local "$repo" "$root/root/tarne"

mount -t proc proc "$root/proc"
trap 'umount "$root/proc" 2>/dev/null || true' EXIT
cp /etc/resolv.conf "$root/etc/resolv.conf"
echo "== README's first command: $first"
start=$(date +%s)
chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin bash -c "cd /root/tarne && $first"
echo "== README's first command ended with exit 0 after $(( $(date +%s) - start )) s"
