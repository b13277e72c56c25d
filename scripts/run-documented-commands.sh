#!/usr/bin/env bash
# Runs, in a short form, every command that README.md and docs/*.md give a
# person, so that none of them can break unseen. Each entry first finds the
# command, as it is written, in the document that gives it (and fails when
# that document no longer holds it, so that the two change together), then
# runs its short form from the repository root. Needs the native preset built.
#
# Documents covered: README.md, docs/usage.md, docs/fleet.md, docs/bench.md,
# docs/testing.md, docs/module-protocol.md, docs/latency.md (whose one
# command, bench/latency.sh, docs/bench.md gives too). The other documents
# (docs/result-format.md, docs/measurements/) record what was run but give
# no command to a person.
# Found but not run here: the test command itself (scripts/run-tests.sh, also
# with TARNE_I386=emulated and without CAP_SYS_ADMIN), which runs this script's two groups,
# scripts/run-fuzz.sh and, through its test presets, the quick loop's
# ctest --preset native; and scripts/plant-faults.sh, which takes an hour and
# is not part of the test command (nor its filtered form, TARNE_PLANTS=...,
# which builds a scratch tree), while its short form
# scripts/plant-faults.sh --check is (the ctest test plants_apply).
#
#   run-documented-commands.sh            every command
#   run-documented-commands.sh packages   the release builds and what uses
#                                         them: the first command, the
#                                         packages, the manual page, the
#                                         Ansible fleet and cmake --install
#   run-documented-commands.sh others     the rest, on the native build
# The two groups share no build folder, so the test command runs them side by
# side.
set -euo pipefail
cd "$(dirname "$0")/.."
group=${1:-all}
case $group in
  all | packages | others) ;;
  *) echo "usage: run-documented-commands.sh [packages|others]" >&2; exit 2 ;;
esac

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Fails unless the document holds this text literally.
in_doc() { # document text
  if ! grep -qF -- "$2" "$1"; then
    echo "run-documented-commands: $1 no longer holds: $2" >&2
    echo "run-documented-commands: change this script's short form with it" >&2
    exit 1
  fi
}

entry() { echo "== documented: $* (at $SECONDS s)"; }

# A command made smaller for a machine with one core is said so, in the
# closing summary too when the test command runs this.
fewer_cores() { # what
  echo "note: one core here: $1"
  if [ -f build/run-record ]; then echo "note: one core here: $1" >> build/run-record; fi
}

# The release builds and what uses them.
packages_group() {
  # The first of README's two commands, as it stands: it installs what
  # building and running need (present here already), builds the release
  # preset and sweeps three RAM sizes, printing the table and drawing ram.png.
  # Run from a copy of README's own words with the picture sent to the
  # scratch folder.
  first='scripts/install-deps.sh run && cmake --preset release && cmake --build --preset release -j2 && build/release/tarne_host run --tests ram --sets sse2 --sizes 4K,1M,256M -T 2 -r 1 --plot ram.png'
  in_doc README.md "$first"
  entry "the first command (README.md)"
  bash -c "${first/--plot ram.png/--plot $scratch/ram.png}" | tee "$scratch/first.txt"
  grep -qE '^ *RAM +SSE2 +256M ' "$scratch/first.txt"
  head -c 8 "$scratch/ram.png" | od -An -c | grep -q 'P   N   G'

  # The quick start's report of its sweep, on one size of one second.
  in_doc README.md 'With `--json ram.json` added,'
  in_doc README.md 'build/release/tarne_host report ram.json -o ram.html'
  entry "the quick start's report (README.md)"
  build/release/tarne_host run --tests ram --sets sse2 --sizes 4K -T 1 -r 1 --json "$scratch/first.json" >/dev/null
  build/release/tarne_host report "$scratch/first.json" -o "$scratch/first.html"
  grep -q '<tr class="case' "$scratch/first.html"

  # The version, as README says, with the commit it was built from.
  in_doc README.md '`tarne_host --version` prints it with the commit'
  entry "tarne_host --version (README.md)"
  build/release/tarne_host --version | grep -E '^tarne_host [0-9]+\.[0-9]+\.[0-9]+ ' >/dev/null

  # The packages, as README names the command, then checked as a person
  # meets them (the Windows zip under Wine only in the full Windows tier).
  in_doc README.md 'scripts/package.sh'
  entry "the packages (scripts/package.sh, README.md)"
  scripts/package.sh
  python3 tests/packaging/check_packages.py build/packages
  # The tarball unpacked and its tarne_host run: one of check_packages.py's tests.
  in_doc README.md '`tar -xzf` it anywhere and run its `bin/tarne_host`'
  version=$(sed -n 's/^project(tarne_mark VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
  in_doc README.md "apt install ./build/packages/tarne-mark_${version}_amd64.deb"
  entry "apt install of the package, simulated (README.md)"
  # Where a version is installed already (as while another clone's fleet
  # test has it on this machine), apt names it, or says this one is there.
  apt-get install -s "./build/packages/tarne-mark_${version}_amd64.deb" \
    | grep -E "^Inst tarne-mark (\[[^]]*\] )?\($version |^tarne-mark is already the newest version \($version\)" >/dev/null

  # The manual pages README and the usage notes point to, as the release
  # build made them for the package.
  in_doc README.md 'man tarne_host'
  in_doc README.md 'man tarne_mark'
  in_doc README.md 'man tarne_latency'
  in_doc docs/usage.md 'man tarne_host'
  entry "man tarne_host, man tarne_mark, man tarne_latency (README.md, docs/usage.md), from the release build"
  for page in tarne_host tarne_mark tarne_latency; do
    # grep reads the whole page here and below: with -q it could end first,
    # and the writer then failed on the closed pipe (seen once with man in a
    # fresh Debian root).
    MANWIDTH=80 man -l "build/release/install_files/$page.1.gz" | grep '^EXIT STATUS$' >/dev/null
  done

  # The sweep on many machines, with the package just built: the playbook
  # against three hosts that are this machine; one size of one second each.
  # Then the check play from the tarball against two of them.
  in_doc docs/fleet.md "ansible-playbook -i INVENTORY deploy/ansible/sweep.yml -e tarne_deb=build/packages/tarne-mark_${version}_amd64.deb"
  in_doc docs/fleet.md "ansible-playbook -i INVENTORY deploy/ansible/check.yml -e tarne_reference=reference.json -e tarne_deb=build/packages/tarne-mark_${version}_amd64.deb"
  in_doc docs/fleet.md "tarne-mark-${version}-linux-x86_64.tar.gz"
  entry "the fleet and the check through Ansible (tests/deploy/ansible_test.sh, docs/fleet.md)"
  tests/deploy/ansible_test.sh "build/packages/tarne-mark_${version}_amd64.deb"
  in_doc README.md 'cmake --install build/release'
  entry "cmake --install, into a scratch prefix (README.md)"
  cmake --install build/release --prefix "$scratch/usr" >/dev/null
  (cd "$scratch" && usr/bin/tarne_host run -t cpu -s sse -T 1 -r 1 | grep -E '^CPU SSE .* ok$' >/dev/null)
}

# The rest, on the native build.
others_group() {
  # The native build that README's examples and the quick loop use: built
  # already (this script needs it); the quick loop's ctest --preset native is
  # one of the test command's own test runs.
  in_doc README.md 'cmake --preset native && cmake --build --preset native -j2'
  in_doc docs/testing.md 'cmake --preset native && cmake --build --preset native -j2'
  in_doc README.md 'ctest --preset native'
  in_doc docs/testing.md 'ctest --preset native'
  in_doc README.md 'scripts/run-tests.sh'
  in_doc docs/testing.md 'TARNE_I386=emulated scripts/run-tests.sh'
  in_doc docs/testing.md 'capsh --drop=cap_sys_admin -- -c scripts/run-tests.sh'
  in_doc docs/testing.md 'scripts/plant-faults.sh [SCRATCH_DIR]'
  in_doc docs/testing.md 'scripts/plant-faults.sh --check'
  in_doc docs/testing.md "TARNE_PLANTS='compare|fleet' scripts/plant-faults.sh"
  in_doc docs/testing.md 'scripts/run-fuzz.sh'
  in_doc docs/testing.md 'scripts/run-documented-commands.sh packages'
  in_doc docs/testing.md 'scripts/run-documented-commands.sh others'
  entry "the native build (README.md, docs/testing.md): present"
  test -x build/native/tarne_host

  # The sweep over all RAM sizes, on two sizes of one second each.
  sweep='build/native/tarne_host run --tests ram --sets sse,sse2 --sizes all -T 2 -r 1 --json ram.json --plot ram.png'
  in_doc README.md "$sweep"
  in_doc docs/usage.md "$sweep"
  entry "a tarne_host sweep with JSON and a picture (README.md, docs/usage.md)"
  build/native/tarne_host run --tests ram --sets sse,sse2 --sizes 4K,1M -T 1 -r 1 \
    --json "$scratch/ram.json" --plot "$scratch/ram.png"
  head -c 8 "$scratch/ram.png" | od -An -c | grep -q 'P   N   G'

  # The scaling with copies, on one small size of one second; two copies where
  # the machine has two cores.
  scaling='build/native/tarne_host run --tests ram --sets sse2 --sizes 64K,16M,1G --copies 1,2 -T 2 -r 3 --json scaling.json --plot scaling.png'
  in_doc README.md "$scaling"
  in_doc docs/usage.md "$scaling"
  entry "the scaling with copies (README.md, docs/usage.md)"
  copies=1,2
  if [ "$(nproc)" -lt 2 ]; then copies=1; fewer_cores "the scaling command ran with one copy, not 1,2"; fi
  build/native/tarne_host run --tests ram --sets sse2 --sizes 64K --copies "$copies" -T 1 -r 1 \
    --json "$scratch/scaling.json" --plot "$scratch/scaling.png"
  grep -q '"copies": 1,' "$scratch/scaling.json"
  head -c 8 "$scratch/scaling.png" | od -An -c | grep -q 'P   N   G'

  # Latency under load: one loader beside the probe, where there are two cores.
  loaded='build/native/tarne_host run --tests lat --sizes 256M --load 0,1,2,4 -T 5 -r 1 --json loaded.json'
  in_doc docs/usage.md "$loaded"
  entry "latency under load (docs/usage.md)"
  load=0,1
  if [ "$(nproc)" -lt 2 ]; then load=0; fewer_cores "latency under load ran the probe alone, with no loader"; fi
  build/native/tarne_host run --tests lat --sizes 4K --load "$load" --load-size 4K -T 1 -r 1 \
    --json "$scratch/loaded.json"
  grep -q '"load": 0' "$scratch/loaded.json"

  # The latency beside the bandwidth: two sizes of one second each.
  memory='build/native/tarne_host run --tests ram,lat --sets sse2 --sizes 4K..1G -T 2 -r 1 --json memory.json --plot memory.png'
  in_doc docs/usage.md "$memory"
  entry "latency beside the bandwidth (docs/usage.md)"
  build/native/tarne_host run --tests ram,lat --sets sse2 --sizes 4K,1M -T 1 -r 1 \
    --json "$scratch/memory.json" --plot "$scratch/memory.png"
  grep -q '"test": "LAT"' "$scratch/memory.json"
  head -c 8 "$scratch/memory.png" | od -An -c | grep -q 'P   N   G'

  in_doc README.md 'tarne_host compare OLD.json NEW.json [--threshold PERCENT]'
  in_doc docs/usage.md 'tarne_host compare OLD.json NEW.json'
  entry "tarne_host compare (README.md, docs/usage.md)"
  build/native/tarne_host compare "$scratch/ram.json" "$scratch/ram.json"

  # The CI step with a baseline: its commands as README and the usage notes
  # give them, then run on one RAM size, four runs of a second a side.
  # compare may find a real slowdown on a busy machine (exit 1); only 2, a
  # broken file, fails here.
  for doc in README.md docs/usage.md; do
    in_doc "$doc" 'tarne_host=build/release/tarne_host'
    in_doc "$doc" 'test -f baseline.json || $tarne_host run --tests cpu,ram --sizes 64K,256M -T 2 -r 5 --json baseline.json'
    in_doc "$doc" '$tarne_host run --tests cpu,ram --sizes 64K,256M -T 2 -r 5 --json new.json'
    in_doc "$doc" '$tarne_host compare baseline.json new.json --threshold 3 --json comparison.json'
  done
  # The GitLab CI job of the usage notes: the same commands, and the
  # comparison's report written before compare.
  in_doc docs/usage.md '    - $tarne_host run --tests cpu,ram --sizes 64K,256M -T 2 -r 5 --json new.json'
  in_doc docs/usage.md '    - $tarne_host report baseline.json new.json --threshold 3 -o comparison.html'
  in_doc docs/usage.md '    - $tarne_host compare baseline.json new.json --threshold 3 --json comparison.json'
  in_doc docs/usage.md '    paths: [comparison.html, comparison.json, new.json]'
  entry "the CI step with a baseline (README.md, docs/usage.md), and its report (docs/usage.md)"
  tarne_host=build/native/tarne_host
  test -f "$scratch/baseline.json" || $tarne_host run --tests ram --sets sse2 --sizes 4K -T 1 -r 4 \
    --json "$scratch/baseline.json"
  $tarne_host run --tests ram --sets sse2 --sizes 4K -T 1 -r 4 --json "$scratch/new.json"
  $tarne_host report "$scratch/baseline.json" "$scratch/new.json" --threshold 3 -o "$scratch/ci-comparison.html"
  grep -q '<tr class="case' "$scratch/ci-comparison.html"
  status=0
  $tarne_host compare "$scratch/baseline.json" "$scratch/new.json" --threshold 3 --json "$scratch/comparison.json" \
    || status=$?
  test "$status" -le 1
  grep -q '"verdict": "\(slower\|faster\|same\)"' "$scratch/comparison.json"

  in_doc README.md 'tarne_host fleet results/ --json fleet.json'
  in_doc docs/fleet.md 'tarne_host fleet results/ --json fleet.json'
  entry "tarne_host fleet (README.md, docs/fleet.md)"
  mkdir -p "$scratch/results"
  cp "$scratch/ram.json" "$scratch/results/one.json"
  cp "$scratch/ram.json" "$scratch/results/two.json"
  build/native/tarne_host fleet "$scratch/results" --json "$scratch/fleet.json"
  grep -q '"state": "ok"' "$scratch/fleet.json"

  # A reference of the same two files, and both checked against it.
  in_doc docs/fleet.md 'tarne_host reference healthy/ -o reference.json'
  in_doc docs/fleet.md 'tarne_host check --reference reference.json results/ --json check.json'
  entry "tarne_host reference and check (docs/fleet.md)"
  build/native/tarne_host reference "$scratch/results" -o "$scratch/reference.json"
  build/native/tarne_host check --reference "$scratch/reference.json" "$scratch/results" --json "$scratch/check.json"
  grep -q '"state": "healthy"' "$scratch/check.json"

  in_doc README.md 'tarne_host plot RESULTS.json [MORE.json...] -o FILE.png'
  entry "tarne_host plot (README.md)"
  build/native/tarne_host plot "$scratch/ram.json" "$scratch/ram.json" -o "$scratch/two.png"
  test -s "$scratch/two.png"

  # A picture in another format, with what gnuplot drew it from kept and
  # drawn again there.
  in_doc docs/usage.md 'build/native/tarne_host plot ram.json -o ram.svg --keep-plot-data ram-plot'
  in_doc docs/usage.md 'cd ram-plot && gnuplot plot.gp'
  entry "tarne_host plot --keep-plot-data, redrawn by gnuplot (docs/usage.md)"
  build/native/tarne_host plot "$scratch/ram.json" -o "$scratch/ram.svg" --keep-plot-data "$scratch/ram-plot"
  rm "$scratch/ram-plot/picture.svg"
  (cd "$scratch/ram-plot" && gnuplot plot.gp)
  cmp "$scratch/ram.svg" "$scratch/ram-plot/picture.svg"

  # The report's three pages, from the files the entries above wrote: a
  # sweep, a comparison and the fleet's folder; each page states its policy
  # and holds its cases.
  in_doc README.md 'tarne_host report RESULTS.json... -o report.html'
  for command in 'build/native/tarne_host report ram.json -o ram.html' \
                 'build/native/tarne_host report baseline.json new.json -o comparison.html' \
                 'build/native/tarne_host report results/ -o fleet.html'; do
    in_doc docs/usage.md "$command"
  done
  entry "tarne_host report (README.md, docs/usage.md)"
  build/native/tarne_host report "$scratch/ram.json" -o "$scratch/ram.html"
  build/native/tarne_host report "$scratch/baseline.json" "$scratch/new.json" -o "$scratch/comparison.html"
  build/native/tarne_host report "$scratch/results" -o "$scratch/fleet.html"
  for page in ram comparison fleet; do
    grep -q 'http-equiv="Content-Security-Policy"' "$scratch/$page.html"
    grep -q '<tr class="case' "$scratch/$page.html"
  done

  # The quick check and a reference made of it, as they are, into the
  # scratch folder.
  in_doc docs/fleet.md 'tarne_host run --quick --json quick.json'
  in_doc docs/fleet.md 'tarne_host reference quick/ -o /etc/tarne/reference.json'
  entry "the quick check and its reference (docs/fleet.md)"
  mkdir -p "$scratch/quick"
  build/native/tarne_host run --quick --json "$scratch/quick/quick.json"
  build/native/tarne_host reference "$scratch/quick" -o "$scratch/quick-reference.json"
  grep -q '"format": "tarne_host reference"' "$scratch/quick-reference.json"

  # The sweep on many machines through Slurm: the batch script on a cluster of
  # two nodes that its test starts and ends; one size of one second each. The
  # same test runs the health-check script on both nodes as slurmd runs its
  # HealthCheckProgram.
  in_doc docs/fleet.md 'sbatch --wait -N 4 deploy/slurm/sweep.sbatch results/'
  in_doc docs/fleet.md 'HealthCheckProgram=/usr/local/sbin/tarne-healthcheck.sh'
  entry "the fleet and the health check through Slurm (tests/deploy/slurm_test.sh, docs/fleet.md)"
  tests/deploy/slurm_test.sh

  # Another marker word, as the module's protocol gives it: configured for
  # the native build in a scratch folder (configuration alone is where the
  # word is checked), and a word the module would misread refused.
  in_doc docs/module-protocol.md 'cmake --preset win32 -DTARNE_MARKER_WORD=XXXXXXX'
  entry "another marker word (docs/module-protocol.md), configured natively"
  cmake --preset native -B "$scratch/marker" -DTARNE_MARKER_WORD=XXXXXXX >/dev/null
  grep -q '^TARNE_MARKER_WORD:.*=XXXXXXX$' "$scratch/marker/CMakeCache.txt"
  if cmake --preset native -B "$scratch/marker-bad" -DTARNE_MARKER_WORD=KEYWORD >/dev/null 2>&1; then
    echo "run-documented-commands: a marker word beginning with K was not refused" >&2
    exit 1
  fi
  rm -rf "$scratch/marker" "$scratch/marker-bad"

  # The bench: one round of one second per test and instruction set, one
  # mode under callgrind. In a build folder of its own, made afresh, so that
  # its own configure and build run as a newcomer's would (under build/, where
  # the compiler cache finds the native build's objects).
  in_doc docs/bench.md '`bench/run.sh` builds the native preset'
  in_doc README.md 'bench/run.sh'
  entry "the bench (bench/run.sh --quick, docs/bench.md)"
  rm -rf build/bench
  TARNE_BENCH_BUILD=$PWD/build/bench bench/run.sh --quick | tee "$scratch/bench.txt"
  test "$(grep -c '^| \(CPU\|CACHE\|RAM\) ' "$scratch/bench.txt")" -ge 7

  # The bench's copies against as many bare loops: one round of one second
  # for each of two cases and each count.
  in_doc docs/bench.md 'bench/run.sh --copies 1,2'
  entry "the bench with copies (bench/run.sh --quick --copies 1,2, docs/bench.md)"
  TARNE_BENCH_BUILD=$PWD/build/bench bench/run.sh --quick --copies 1,2 | tee "$scratch/bench-copies.txt"
  test "$(grep -c '^| \(CACHE\|RAM\) [A-Z0-9]* | [0-9]* [KM]B | [12] |' "$scratch/bench-copies.txt")" -eq 4

  # tarne_latency's step against a bare chase: one round at two sizes.
  in_doc docs/bench.md 'bench/latency.sh [ROUNDS [SIZE_KB...]]'
  in_doc docs/latency.md 'bench/latency.sh'
  entry "tarne_latency's bench (bench/latency.sh 1 4 1024, docs/bench.md)"
  TARNE_BENCH_BUILD=$PWD/build/bench bench/latency.sh 1 4 1024 | tee "$scratch/latency-bench.txt"
  test "$(grep -c '^| [0-9]* KB | [0-9.]* | [0-9.]* | ' "$scratch/latency-bench.txt")" -eq 2
}

if [ "$group" != others ]; then packages_group; fi
if [ "$group" != packages ]; then others_group; fi
