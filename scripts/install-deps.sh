#!/usr/bin/env bash
# Installs, only where missing and without prompts, every Debian package that
# the builds and tests need. Run as root on Debian 12; does nothing when all
# packages are already present.
set -euo pipefail

packages=(
  cmake g++ g++-multilib           # native and linux-i386 builds
  g++-mingw-w64-i686-posix         # win32 build (posix thread model, for GoogleTest)
  binutils-mingw-w64-i686          # objdump of the win32 module
  googletest                       # GoogleTest sources, built per preset
  wine wine32:i386 wine64          # runs the win32 build (wine64 brings the native wineserver)
  xvfb xauth                       # the hidden window needs a display under Wine
  qemu-user                        # processors this machine lacks (3DNow!, SSE-less)
  python3                          # report checks and the bench
  ccache                           # compiled objects shared by every clone
  clang-14 libclang-rt-14-dev llvm-14  # libFuzzer targets (llvm-symbolizer for their reports)
  valgrind                         # the bench's instruction shares (callgrind)
  libcli11-dev nlohmann-json3-dev  # tarne_host: options and JSON (header-only, MinGW too)
  gnuplot-nox                      # tarne_host plot
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: missing packages: ${missing[*]} (run as root to install them)" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
fi
apt-get -o DPkg::Lock::Timeout=600 update -qq
apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
