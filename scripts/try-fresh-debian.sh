#!/usr/bin/env bash
# Tries what a newcomer meets on a fresh Debian 12 root file system
# (mmdebstrap, minbase) that holds git and nothing else, as root; each step in
# a fresh root of its own, with its wall time:
#   first    README's first command, in a clone of this repository's HEAD
#   tests    README's test command (scripts/run-tests.sh), in such a clone
#   container  the same as a container runs it: root, but with CAP_SYS_ADMIN
#            dropped from the bounding set once the root is entered, so that
#            namespaces and binfmt_misc are refused
#   package  apt install of build/packages' .deb (scripts/package.sh makes it),
#            a sweep with tarne_host from PATH, then apt remove, after which
#            none of the package's files may be left
# Each root is removed when its step ends (TARNE_KEEP_ROOT=1 keeps them).
# Not part of the test command: it downloads whole systems.
# Usage: scripts/try-fresh-debian.sh [first|tests|container|package]... (default: first)
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
steps=("$@")
[ ${#steps[@]} -gt 0 ] || steps=(first)

command -v mmdebstrap >/dev/null || { apt-get update -qq && apt-get install -y -qq mmdebstrap >/dev/null; }

root=
mounted=()
release_root() {
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[i]}" 2>/dev/null || true; done
  mounted=()
  # Each root takes about 7 GB once the test command has run in it: removed
  # when done with (TARNE_KEEP_ROOT=1 keeps it to look into), never while
  # anything is still mounted below it, and never past its own file system.
  [ -n "$root" ] || return 0
  if [ -n "${TARNE_KEEP_ROOT:-}" ]; then
    echo "== kept $root"
  elif grep -qF " ${root%/root}" /proc/mounts; then
    echo "== left $root: something is still mounted below it"
  else
    rm -rf --one-file-system "${root%/root}"
  fi
  root=
}
trap release_root EXIT

# A fresh root in $root, with proc, sys and dev for what runs in it.
fresh_root() {
  release_root
  root=$(mktemp -d /var/tmp/fresh-debian.XXXXXX)/root
  local start=$SECONDS
  mmdebstrap --quiet --variant=minbase --include=git,ca-certificates bookworm "$root" http://deb.debian.org/debian
  echo "== fresh root made in $((SECONDS - start)) s: $root"
  # A root of its own mount, as a machine's or a container's root is: the
  # test command's mount namespace makes / private, which needs a mount there.
  mount --bind "$root" "$root" && mounted+=("$root")
  mount -t proc proc "$root/proc" && mounted+=("$root/proc")
  mount --rbind /sys "$root/sys" && mounted+=("$root/sys")
  mount --rbind /dev "$root/dev" && mounted+=("$root/dev")
  cp /etc/resolv.conf "$root/etc/resolv.conf"
}

in_root() { # command
  chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin bash -c "$1"
}

timed() { # what command
  local what=$1 start=$SECONDS status=0
  echo "== $what: $2"
  in_root "$2" || status=$?
  echo "== $what ended with exit $status after $((SECONDS - start)) s"
  return "$status"
}

readme_command() { # pattern
  local found
  found=$(grep -m1 "^    $1" README.md | sed 's/^    //')
  [ -n "$found" ] || { echo "try-fresh-debian: README holds no command like: $1" >&2; exit 1; }
  echo "$found"
}

for step in "${steps[@]}"; do
  case $step in
    first)
      fresh_root
      git clone --quiet --no-local "$repo" "$root/root/tarne"
      timed "README's first command" "cd /root/tarne && $(readme_command 'scripts/install-deps.sh run && ')"
      ;;
    tests)
      fresh_root
      git clone --quiet --no-local "$repo" "$root/root/tarne"
      timed "README's test command" "cd /root/tarne && $(readme_command 'scripts/run-tests.sh')"
      ;;
    container)
      fresh_root
      git clone --quiet --no-local "$repo" "$root/root/tarne"
      timed "README's test command without CAP_SYS_ADMIN" \
        "cd /root/tarne && setpriv --bounding-set=-sys_admin -- bash -c 'grep ^CapBnd /proc/self/status && $(readme_command 'scripts/run-tests.sh')'"
      ;;
    package)
      deb=$(ls build/packages/tarne-mark_*_amd64.deb)
      fresh_root
      cp "$deb" "$root/root/"
      name=$(basename "$deb")
      timed "apt install of the package" "apt-get update -qq && apt-get install -y -qq ./root/$name >/dev/null"
      in_root "dpkg -L tarne-mark" >"$root/../files"
      timed "a sweep from PATH" "cd /tmp && tarne_host --version && tarne_host run -t ram -s sse2 -k 4K,1M -T 1 -r 1"
      timed "apt remove" "apt-get remove -y -qq tarne-mark >/dev/null"
      left=0
      while read -r path; do
        if [ -f "$root$path" ] || [ -L "$root$path" ]; then echo "left behind: $path" >&2; left=1; fi
        if [ -d "$root$path" ] && [[ $path == *tarne* ]]; then echo "left behind: $path/" >&2; left=1; fi
      done <"$root/../files"
      [ "$left" -eq 0 ]
      echo "== apt remove left none of the package's $(wc -l <"$root/../files") paths behind"
      ;;
    *) echo "usage: try-fresh-debian.sh [first|tests|container|package]..." >&2; exit 2 ;;
  esac
done
