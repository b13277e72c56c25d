#!/usr/bin/env bash
# Installs, only where missing and without prompts, the Debian packages that
# building and running need ("run"), those and what making the packages needs
# ("package") or, by default, all of them and every package the tests need
# besides ("all"). Run as root on Debian 12; does nothing when
# all packages are already present.
set -euo pipefail

# What building the module and tarne_host and running them need ("run").
run_packages=(
  cmake make g++                   # the build (cmake does not bring make)
  libcli11-dev nlohmann-json3-dev  # tarne_host: options and JSON (header-only, MinGW too)
  gnuplot-nox                      # tarne_host plot
)
# What making the packages needs besides ("package").
package_packages=(
  g++-mingw-w64-i686-posix         # win32 build (posix thread model, for GoogleTest)
  dpkg-dev file                    # the Debian package's dependencies (dpkg-shlibdeps, as CPack runs it)
)
# What the tests need besides.
test_packages=(
  g++-multilib                     # linux-i386 build
  binutils-mingw-w64-i686          # objdump of the win32 module
  googletest                       # GoogleTest sources, built per preset
  wine wine32:i386 wine64          # runs the win32 build (wine64 brings the native wineserver)
  xvfb xauth                       # the hidden window needs a display under Wine
  qemu-user                        # processors this machine lacks (3DNow!, SSE-less)
  python3                          # report checks, the bench, the summary and the reaper of the test command
  procps                           # ps: the process layer's terminal test
  python3-scipy                    # the statistics of compare checked against scipy
  python3-jsonschema               # tarne_host's JSON files checked against their schemas
  chromium                         # tarne_host report's pages loaded headless, their DOM and screenshots checked
  poppler-utils                    # pdftotext, pdfinfo, pdftoppm: the report's pages printed to PDF, read back
  ccache                           # compiled objects shared by every clone
  clang-14 libclang-rt-14-dev llvm-14  # libFuzzer targets (llvm-symbolizer for their reports)
  valgrind                         # the bench's instruction shares (callgrind)
  lintian man-db                   # the package's and the manual pages' checks
  ansible-core python3-apt         # the fleet's Ansible playbook, run against this machine (its apt module)
  slurm-wlm munge                  # the fleet's Slurm batch script, on two nodes of this machine
)

case "${1:-all}" in
  run) packages=("${run_packages[@]}") ;;
  package) packages=("${run_packages[@]}" "${package_packages[@]}") ;;
  all) packages=("${run_packages[@]}" "${package_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: install-deps.sh [run|package|all]" >&2; exit 2 ;;
esac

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
if [[ " ${missing[*]}" == *:i386* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
fi
apt-get -o DPkg::Lock::Timeout=600 update -qq
apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
