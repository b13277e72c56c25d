#!/usr/bin/env bash
# Runs, in a short form, every command README gives a person, so that none of
# them can break unseen. Each entry first finds the command in README as it is
# written there (and fails when README no longer holds it, so that the two
# change together), then runs its short form from the repository root. Needs
# the native preset built.
#
#   readme-commands.sh            every command
#   readme-commands.sh packages   the release builds and what uses them: the
#                                 first command, the packages, the Ansible
#                                 fleet and cmake --install
#   readme-commands.sh others     the rest, on the native build
# The two groups share no build folder, so the test command runs them side by
# side.
set -euo pipefail
cd "$(dirname "$0")/.."
group=${1:-all}
case $group in
  all | packages | others) ;;
  *) echo "usage: readme-commands.sh [packages|others]" >&2; exit 2 ;;
esac

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Fails unless README holds this text literally.
in_readme() {
  if ! grep -qF -- "$1" README.md; then
    echo "readme-commands: README no longer holds: $1" >&2
    echo "readme-commands: change this script's short form with it" >&2
    exit 1
  fi
}

entry() { echo "== README: $* (at $SECONDS s)"; }

# The release builds and what uses them.
packages_group() {
  # The first of the two commands, as it stands: it installs what building and
  # running need (present here already), builds the release preset and sweeps
  # three RAM sizes, printing the table and drawing ram.png. Run from a copy of
  # README's own words with the picture sent to the scratch folder.
  first='scripts/install-deps.sh run && cmake --preset release && cmake --build --preset release -j2 && build/release/tarne_host run --tests ram --sets sse2 --sizes 4K,1M,256M -T 2 -r 1 --plot ram.png'
  in_readme "$first"
  entry "the first command"
  bash -c "${first/--plot ram.png/--plot $scratch/ram.png}" | tee "$scratch/first.txt"
  grep -qE '^ *RAM +SSE2 +256M ' "$scratch/first.txt"
  head -c 8 "$scratch/ram.png" | od -An -c | grep -q 'P   N   G'

  # The packages, as README names the command, then checked as a person
  # meets them (the Windows zip under Wine only in the full Windows tier).
  in_readme 'scripts/package.sh'
  entry "the packages (scripts/package.sh)"
  scripts/package.sh
  python3 tests/packaging/check_packages.py build/packages
  version=$(sed -n 's/^project(tarne_mark VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
  in_readme "apt install ./build/packages/tarne-mark_${version}_amd64.deb"
  entry "apt install of the package, simulated"
  apt-get install -s "./build/packages/tarne-mark_${version}_amd64.deb" | grep -q "^Inst tarne-mark ($version "

  # The sweep on many machines, with the package just built: the playbook
  # against three hosts that are this machine; one size of one second each.
  in_readme "ansible-playbook -i INVENTORY deploy/ansible/sweep.yml -e tarne_deb=build/packages/tarne-mark_${version}_amd64.deb"
  entry "the fleet through Ansible (tests/deploy/ansible_test.sh)"
  tests/deploy/ansible_test.sh "build/packages/tarne-mark_${version}_amd64.deb"
  in_readme 'cmake --install build/release'
  entry "cmake --install, into a scratch prefix"
  cmake --install build/release --prefix "$scratch/usr" >/dev/null
  (cd "$scratch" && usr/bin/tarne_host run -t cpu -s sse -T 1 -r 1 | grep -qE '^CPU SSE .* ok$')
}

# The rest, on the native build.
others_group() {
  # The sweep over all RAM sizes, on two sizes of one second each.
  in_readme 'build/native/tarne_host run --tests ram --sets sse,sse2 --sizes all -T 2 -r 1 --json ram.json --plot ram.png'
  entry "a tarne_host sweep with JSON and a picture"
  build/native/tarne_host run --tests ram --sets sse,sse2 --sizes 4K,1M -T 1 -r 1 \
    --json "$scratch/ram.json" --plot "$scratch/ram.png"
  head -c 8 "$scratch/ram.png" | od -An -c | grep -q 'P   N   G'

  # The scaling with copies, on one small size of one second; two copies where
  # the machine has two cores.
  in_readme 'build/native/tarne_host run --tests ram --sets sse2 --sizes 64K,16M,1G --copies 1,2 -T 2 -r 3 --json scaling.json --plot scaling.png'
  entry "the scaling with copies"
  copies=1
  [ "$(nproc)" -ge 2 ] && copies=1,2
  build/native/tarne_host run --tests ram --sets sse2 --sizes 64K --copies "$copies" -T 1 -r 1 \
    --json "$scratch/scaling.json" --plot "$scratch/scaling.png"
  grep -q '"copies": 1,' "$scratch/scaling.json"
  head -c 8 "$scratch/scaling.png" | od -An -c | grep -q 'P   N   G'

  in_readme 'tarne_host compare OLD.json NEW.json [--threshold PERCENT]'
  entry "tarne_host compare"
  build/native/tarne_host compare "$scratch/ram.json" "$scratch/ram.json"

  # The CI step with a baseline: its three commands as README gives them, then
  # run on one RAM size, four runs of a second a side. compare may find a real
  # slowdown on a busy machine (exit 1); only 2, a broken file, fails here.
  in_readme 'test -f baseline.json || $tarne_host run --tests cpu,ram --sizes 64K,256M -T 2 -r 5 --json baseline.json'
  in_readme '$tarne_host run --tests cpu,ram --sizes 64K,256M -T 2 -r 5 --json new.json'
  in_readme '$tarne_host compare baseline.json new.json --threshold 3 --json comparison.json'
  entry "the CI step with a baseline"
  tarne_host=build/native/tarne_host
  test -f "$scratch/baseline.json" || $tarne_host run --tests ram --sets sse2 --sizes 4K -T 1 -r 4 \
    --json "$scratch/baseline.json"
  $tarne_host run --tests ram --sets sse2 --sizes 4K -T 1 -r 4 --json "$scratch/new.json"
  status=0
  $tarne_host compare "$scratch/baseline.json" "$scratch/new.json" --threshold 3 --json "$scratch/comparison.json" \
    || status=$?
  test "$status" -le 1
  grep -q '"verdict": "\(slower\|faster\|same\)"' "$scratch/comparison.json"

  in_readme 'tarne_host fleet results/ --json fleet.json'
  entry "tarne_host fleet"
  mkdir -p "$scratch/results"
  cp "$scratch/ram.json" "$scratch/results/one.json"
  cp "$scratch/ram.json" "$scratch/results/two.json"
  build/native/tarne_host fleet "$scratch/results" --json "$scratch/fleet.json"
  grep -q '"state": "ok"' "$scratch/fleet.json"

  in_readme 'tarne_host plot RESULTS.json [MORE.json...] -o FILE.png'
  entry "tarne_host plot"
  build/native/tarne_host plot "$scratch/ram.json" "$scratch/ram.json" -o "$scratch/two.png"
  test -s "$scratch/two.png"

  # The sweep on many machines through Slurm: the batch script on a cluster of
  # two nodes that its test starts and ends; one size of one second each.
  in_readme 'sbatch --wait -N 4 deploy/slurm/sweep.sbatch results/'
  entry "the fleet through Slurm (tests/deploy/slurm_test.sh)"
  tests/deploy/slurm_test.sh

  # The bench: one round of one second per test and instruction set, one
  # mode under callgrind. In a build folder of its own, made afresh, so that
  # its own configure and build run as a newcomer's would (under build/, where
  # the compiler cache finds the native build's objects).
  in_readme '`bench/run.sh` builds the native preset'
  entry "the bench (bench/run.sh --quick)"
  rm -rf build/bench
  TARNE_BENCH_BUILD=$PWD/build/bench bench/run.sh --quick | tee "$scratch/bench.txt"
  test "$(grep -c '^| \(CPU\|CACHE\|RAM\) ' "$scratch/bench.txt")" -ge 7

  # The bench's copies against as many bare loops: one round of one second
  # for each of two cases and each count.
  in_readme 'bench/run.sh --copies 1,2'
  entry "the bench with copies (bench/run.sh --quick --copies 1,2)"
  TARNE_BENCH_BUILD=$PWD/build/bench bench/run.sh --quick --copies 1,2 | tee "$scratch/bench-copies.txt"
  test "$(grep -c '^| \(CACHE\|RAM\) [A-Z0-9]* | [0-9]* [KM]B | [12] |' "$scratch/bench-copies.txt")" -eq 4
}

if [ "$group" != others ]; then packages_group; fi
if [ "$group" != packages ]; then others_group; fi
