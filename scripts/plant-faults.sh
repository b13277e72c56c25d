#!/usr/bin/env bash
# Plants faults the tests must catch, one at a time, in a scratch copy of the
# tree: each plant is a small literal edit that fails loudly when it no longer
# applies. For each one the scratch copy is rebuilt, the fast tests are run
# (unit, kernel, kernel seam, platform, process-layer, tarne_host unit,
# tarne_latency unit, manual-page, completion, JSON schema, report (in headless
# Chromium), compare and fleet tests and the machine-code check of the native build; for
# 3DNow! plants the linux-i386 build under QEMU's Athlon as well), and the
# tests that failed are printed. Exits non-zero if any plant goes uncaught,
# is caught only by tests other than those it names, does not apply, or does
# not build, or if the unplanted copy fails a test.
#
#   plant NAME PRESET FILE OLD NEW CATCHERS
#
# CATCHERS, blank-separated, are the tests that must catch the plant:
# PROGRAM:PATTERN (a GoogleTest pattern of one of the programs run below;
# host_tool_tests' are run besides the quick ones), ctest:NAME or
# machine_code:LOOP (scripts/check-plant-catchers.py says more). A plant that
# only other tests catch counts as missed: its own test has stopped seeing
# the fault, and the list or the test must be mended.
#
# Not part of the test command: 63 of its plants took 56 minutes on two cores
# shared with two test runs, the first with a cold compiler cache.
#   scripts/plant-faults.sh [SCRATCH_DIR]
#
# With --check it only looks, in seconds and without building, that every
# plant still applies to the tree (its text found exactly once) and names
# catchers that exist, so that a move, an edit or a renamed test cannot
# leave a plant behind unseen; the test command runs that.
#   scripts/plant-faults.sh --check
#
# TARNE_PLANTS=REGEX runs only the plants whose names match (grep -E), and
# builds only the presets they need: the quick loop after a change.
#   TARNE_PLANTS='fleet|compare' scripts/plant-faults.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
only="${TARNE_PLANTS:-}"
chosen() { [ -z "$only" ] || grep -qE -- "$only" <<<"$1"; }

if [ "${1:-}" = --check ]; then
  unapplied=0 catchers=""
  plant() { # NAME PRESET FILE OLD NEW CATCHERS
    catchers+="$1"$'\t'"${6:-}"$'\n'
    if ! python3 - "$root/$3" "$4" <<'EOF'
import sys
path, old = sys.argv[1:]
try:
    count = open(path).read().count(old)
except OSError as problem:
    sys.exit("%s" % problem)
if count != 1:
    sys.exit("%d matches in %s" % (count, path))
EOF
    then
      echo "DOES NOT APPLY: $1"; unapplied=$((unapplied + 1))
    fi
  }
else
scratch="${1:-$(mktemp -d /tmp/tarne-plants.XXXXXX)}"
qemu="${TARNE_QEMU_I386:-qemu-i386}"

echo "== scratch copy in $scratch"
mkdir -p "$scratch/pristine" "$scratch/tree"
# One archive of every tracked file: xargs could split the list over several.
(cd "$root" && git ls-files -z | tar --null -T - -cf -) | tar -C "$scratch/pristine" -xf -
(cd "$scratch/pristine" && tar -cf - .) | tar -C "$scratch/tree" -xf -
tree="$scratch/tree"

build() { # preset
  if [ ! -f "$tree/build/$1/CMakeCache.txt" ]; then
    (cd "$tree" && cmake --preset "$1" >/dev/null)
  fi
  local targets="tarne_mark unit_tests kernel_tests kernel_seam_tests"
  [ "$1" = native ] && targets="$targets platform_tests child_process_tests host_tool_unit_tests tarne_host man_pages host_tool_tests latency_unit_tests"
  cmake --build "$tree/build/$1" -j2 --target $targets >"$scratch/build.log" 2>&1
}

# Prints the failing tests (or loops) of one test program run, as "LABEL: test", or
# its exit status when it failed without naming a test (a crash).
failures_of() { # label command...
  local label="$1" output status=0
  shift
  output="$("$@" 2>&1)" || status=$?
  local named
  # GoogleTest's, the machine-code check's and ctest's ways of naming a failure.
  named="$(echo "$output" | sed -n -e "s/^\[  FAILED  \] \([^ ,]*\).*/$label: \1/p" \
    -e "s/^FAIL \([^:]*\):.*/$label: \1/p" -e "s/^[[:space:]]*[0-9]\{1,\} - \([^ ]*\) (.*/$label: \1/p" | sort -u)"
  if [ -n "$named" ]; then
    echo "$named"
  elif [ "$status" -ne 0 ]; then
    echo "$label: exited with status $status"
  fi
}

# Prints the failing tests, one per line.
failing_tests() { # preset
  local dir="$tree/build/$1" program
  if [ "$1" = native ]; then
    for program in unit_tests kernel_tests kernel_seam_tests platform_tests child_process_tests host_tool_unit_tests; do
      failures_of "$program" "$dir/$program" --gtest_brief=1
    done
    # tarne_latency's chain and count check, without the 1 GB chain's seconds.
    failures_of latency_unit_tests "$dir/latency_unit_tests" --gtest_brief=1 --gtest_filter='-*Largest1G'
    # The manual pages, the completion, the JSON schemas, the report in a
    # browser, and any other ctest test the plant names.
    failures_of ctest ctest --test-dir "$dir" \
      -R "^(manual_pages|bash_completion|host_tool_json_schemas|host_tool_report$extra_ctests)\$"
    # tarne_host's commands that read files only: quick through the real
    # program; a plant may name more of its tests (sweeps of a few seconds).
    failures_of host_tool_tests "$dir/host_tool_tests" --gtest_brief=1 \
      --gtest_filter="Compare*:Fleet*$extra_host_tool_tests"
  else
    for program in kernel_tests kernel_seam_tests; do
      failures_of "$program (athlon)" env TARNE_REQUIRE_3DNOW=1 "$qemu" -cpu athlon "$dir/$program" \
        --gtest_brief=1 --gtest_filter='*3DNow*'
    done
  fi
  failures_of "machine_code ($1)" python3 "$tree/tests/machine_code/check_timed_loops.py" --objdump objdump \
    "$dir/tarne_mark"
}

# Replaces the one occurrence of OLD in FILE by NEW, literally.
edit() { # file old new
  python3 - "$tree/$1" "$2" "$3" <<'EOF'
import sys
path, old, new = sys.argv[1:]
text = open(path).read()
if text.count(old) != 1:
    sys.exit("the plant no longer applies: %d matches in %s of %r" % (text.count(old), path, old))
open(path, "w").write(text.replace(old, new))
EOF
}

restore() { # file...
  local file
  for file in "$@"; do cp "$scratch/pristine/$file" "$tree/$file"; done
}

# The presets of the chosen plants, each unplanted first.
presets=$(sed -n 's/^plant "\([^"]*\)" \([a-z0-9-]*\) .*/\2 \1/p' "$0" | while read -r preset name; do
  if chosen "$name"; then echo "$preset"; fi
done | sort -u)
extra_host_tool_tests="" extra_ctests=""
[ -n "$presets" ] || { echo "no plant's name matches $only"; exit 1; }
for preset in $presets; do
  echo "== unplanted $preset"
  build "$preset" || { cat "$scratch/build.log"; exit 1; }
  baseline="$(failing_tests "$preset")"
  if [ -n "$baseline" ]; then
    echo "the unplanted tree already fails:"; echo "$baseline"; exit 1
  fi
done

# The failures (as failing_tests prints them) that one of the catchers names.
by_catchers() { # catchers failures
  local failure catcher program test list
  read -r -a list <<<"$1"
  while IFS= read -r failure; do
    program=${failure%%[ :]*} test=${failure#*: }
    for catcher in "${list[@]}"; do
      # The catcher's pattern is a glob, as GoogleTest's is.
      # shellcheck disable=SC2053
      if [ "${catcher%%:*}" = "$program" ] && [[ $test == ${catcher#*:} ]]; then
        echo "$failure"; break
      fi
    done
  done <<<"$2"
}

missed=0
# plant NAME PRESET FILE OLD NEW CATCHERS: the edit, built and tested with
# PRESET, and with the host_tool_tests and ctest tests it names besides the
# quick ones; caught when a named catcher fails.
plant() {
  local name="$1" preset="$2" file="$3" catchers="${6:-}" catcher caught named list
  chosen "$name" || return 0
  echo "-- $name"
  if [ -z "$catchers" ]; then
    echo "MISSED $name: it names no catcher"; missed=$((missed + 1)); return
  fi
  if ! edit "$file" "$4" "$5"; then
    missed=$((missed + 1)); restore "$file"; return
  fi
  if ! build "$preset"; then
    echo "MISSED $name: the planted tree does not build"; tail -5 "$scratch/build.log"
    missed=$((missed + 1)); restore "$file"; build "$preset" || true; return
  fi
  read -r -a list <<<"$catchers"
  for catcher in "${list[@]}"; do
    case $catcher in
      host_tool_tests:*) extra_host_tool_tests+=":${catcher#*:}" ;;
      ctest:*) extra_ctests+="|${catcher#*:}" ;;
    esac
  done
  caught="$(failing_tests "$preset")"
  extra_host_tool_tests="" extra_ctests=""
  restore "$file"
  named="$(by_catchers "$catchers" "$caught")"
  if [ -n "$named" ]; then
    echo "CAUGHT $name by the named test:"; echo "$named" | sed 's/^/    /'
    if [ "$named" != "$caught" ]; then
      echo "  and by others:"; grep -vxF -- "$named" <<<"$caught" | sed 's/^/    /'
    fi
  elif [ -n "$caught" ]; then
    echo "MISSED $name: caught only by other tests than its catchers ($catchers):"; echo "$caught" | sed 's/^/    /'
    missed=$((missed + 1))
  else
    echo "MISSED $name"; missed=$((missed + 1))
  fi
}

fi

# The changes that once passed every test.
plant "a fixed count passed to the CPU timed loop" native kernels/cpu_kernels.cpp \
  'variant.timedLoop(scratch, iterations);' 'variant.timedLoop(scratch, 25);' \
  'kernel_seam_tests:Sets/Calibration.TheSecondPassRunsWithTheCalibratedCountAndBecomesTheReference/* kernel_seam_tests:Sets/CpuSeam.WorkPerCallIsTheOperationsThatRan/*'
plant "a fixed count passed to the CACHE timed loop" native kernels/cache_kernels.cpp \
  'out + offset, iterations);' 'out + offset, 1024);' \
  'kernel_tests:Sets/CacheWork.WorkPerCallIsTheOperationsThatRan/*'
plant "one pass instead of repeatCount in the RAM read" native kernels/ram_kernels.cpp \
  'variant.readBlock(buffer, benchState.repeatCount,' 'variant.readBlock(buffer, 1,' \
  'kernel_tests:Sets/RamWork.AReadPhaseCountsThePassesThatRan/* kernel_seam_tests:Sets/RamSeam.AWritePhaseCountsItsStoresAndThePassesThatRan/*'
plant "the lane test of the RAM write check removed" native kernels/ram_kernels.cpp \
  $'copies, scratch);\n        testLanes(scratch, variant.lanes);' 'copies, scratch);' \
  'kernel_tests:Sets/RamChecks.TheWriteCheckFindsADifferenceInEveryPositionAndLane/* kernel_tests:Sets/RamKernel.AWindowThatDoesNotReadBackFailsTheWriteCheckAndTheReadStillRuns/*'
plant "the RAM write check's read-back and subtraction removed" native kernels/ram_timed_loops.cpp \
  '    RAM_LOAD8(MOVE, R, "%[p]", VEC)' '    ""' \
  'machine_code:ramWrite3dnow machine_code:ramWriteSse'
plant "one ADD of the RAM fold removed" native kernels/ram_timed_loops.cpp \
  'ADD " " R "4, " R "0\n\t"' '""' \
  'kernel_tests:Sets/RamChecks.TheReadCheckFindsADifferenceInEveryPositionAndLane/* kernel_tests:Sets/RamChecks.TheWriteCheckFindsADifferenceInEveryPositionAndLane/*'
plant "megabytesTotal reset and timerMark of RAM phase 1 removed" native driver/measure_step.cpp \
  $'(intervalTimer.elapsedSeconds);\n        benchState.megabytesTotal = 0.0;\n        timerMark();' \
  '(intervalTimer.elapsedSeconds);' \
  'unit_tests:MeasuredFigures.ARamRunsFiguresAndItsRestarts'
plant "the second calibration call removed" native driver/prepare_run.cpp \
  $'    timerMark();\n    kernel();\n    timerElapsed();\n}' $'    timerMark();\n    timerElapsed();\n}' \
  'kernel_seam_tests:Sets/Calibration.TheSecondPassRunsWithTheCalibratedCountAndBecomesTheReference/*'

# Further faults in what the module counts and checks.
plant "repeatCount calibrated from the second pass" native driver/prepare_run.cpp \
  $'    benchState.repeatCount = calibratedRepeatCount(intervalTimer.elapsedSeconds);\n    timerMark();\n    kernel();\n    timerElapsed();' \
  $'    timerMark();\n    kernel();\n    timerElapsed();\n    benchState.repeatCount = calibratedRepeatCount(intervalTimer.elapsedSeconds);' \
  'unit_tests:MeasuredFigures.MflopPerSecondFromTheWorkOfEveryCallSinceMeasurementBegan kernel_seam_tests:Sets/Calibration.TheSecondPassRunsWithTheCalibratedCountAndBecomesTheReference/*'
plant "megabytesTotal not reset after RAM phase 0" native driver/measure_step.cpp \
  $'intervalTimer.elapsedSeconds));\n        benchState.megabytesTotal = 0.0;\n        timerMark();\n        benchState.ramPhase = 1;' \
  $'intervalTimer.elapsedSeconds));\n        timerMark();\n        benchState.ramPhase = 1;' \
  'unit_tests:MeasuredFigures.ARamRunsFiguresAndItsRestarts'
plant "the CPU lane check skips accumulator 2" native kernels/cpu_kernels.cpp \
  ' || !(first == scratch[2 * lanes + i])' '' \
  'kernel_seam_tests:Sets/CpuSeam.ALaneCheckFindsADisagreeingLaneInEveryAccumulator/*'
plant "the CPU comparison looks at lane 0 only" native kernels/cpu_kernels.cpp \
  $'i < lanes; ++i) {\n        if (!(ref[i] == scratch[i]))' $'i < 1; ++i) {\n        if (!(ref[i] == scratch[i]))' \
  'kernel_tests:Sets/CpuKernel.OneChangedReferenceEntryGivesOneFlushedLine/* kernel_tests:Sets/CpuLaneCheck.ANanLaneWritesAnUnflushedLaneLine/*'
plant "the CACHE comparison looks at lane 0 only" native kernels/cache_kernels.cpp \
  'j < sliceLength; ++j' 'j < 1; ++j' \
  'kernel_tests:Sets/CacheKernel.AChangedReferenceInAnyLaneOfAGroupGivesOneFlushedLine/*'
plant "the RAM lane test looks at lane 0 only" native kernels/zero_sum.h \
  'i < count; ++i' 'i < 1; ++i' \
  'kernel_tests:Sets/RamChecks.TheReadCheckFindsADifferenceInEveryPositionAndLane/* kernel_tests:Sets/RamChecks.TheWriteCheckFindsADifferenceInEveryPositionAndLane/*'
plant "the last CACHE group skipped" native kernels/cache_kernels.cpp \
  'first + groupLength <= elementCount' 'first + groupLength < elementCount' \
  'kernel_tests:Sets/CacheKernel.ABlockOfOneFullPatternUsesEveryOperandOnce/* kernel_tests:Sets/CacheKernel.AChangedReferenceInAnyLaneOfAGroupGivesOneFlushedLine/*'
plant "half the RAM read iterations per pass" native kernels/ram_kernels.cpp \
  'iterationsPerPass = copies / 2;' 'iterationsPerPass = copies / 4;' \
  'kernel_tests:Sets/RamChecks.TheReadCheckFindsADifferenceInEveryPositionAndLane/* kernel_tests:Sets/RamKernel.ACorruptedLaterElementFailsTheReadCheck/*'
plant "the RAM write phase not counted" native kernels/ram_kernels.cpp \
  'benchState.megabytesPerCall = benchState.blockCount * variant.megabyteFactor + benchState.megabytesPerCall;' '' \
  'unit_tests:MeasuredFigures.ARamRunsFiguresAndItsRestarts unit_tests:Measurement.AOneStepRamRunWritesItsLinesInOrder'
plant "the RAM store loop stores seven vectors of eight" native kernels/ram_timed_loops.cpp \
  'MOVE " " R "7, 7*" VEC "(%[p])\n\t"' '""' \
  'unit_tests:MeasuredFigures.ARamRunsFiguresAndItsRestarts unit_tests:Measurement.AOneStepRamRunWritesItsLinesInOrder'
plant "FEMMS after the 3DNow! RAM read block removed" linux-i386 kernels/ram_timed_loops.cpp \
  'RAM_READ("movq", "pfadd", "pfsub", "%%mm", "8", "64", "128") "femms\n\t"' \
  'RAM_READ("movq", "pfadd", "pfsub", "%%mm", "8", "64", "128")' \
  'machine_code:ramRead3dnow'
plant "the 3DNow! RAM kernel stores half its copies" linux-i386 kernels/ram_kernel.h \
  '{16, 64.0, 0.004096, 2, ramWrite3dnow' '{16, 32.0, 0.004096, 2, ramWrite3dnow' \
  'kernel_tests:Sets/RamChecks.TheReadCheckFindsADifferenceInEveryPositionAndLane/* kernel_tests:Sets/RamKernel.ACallWithoutAWritePhaseOnlyReads/*'
plant "the 3DNow! CACHE kernel takes groups of the SSE size" linux-i386 kernels/cache_kernel.h \
  'cache3dnow = {16, cacheLoop3dnow};' 'cache3dnow = {32, cacheLoop3dnow};' \
  'kernel_tests:Sets/CacheKernel.ABlockOfOneFullPatternUsesEveryOperandOnce/* kernel_tests:Sets/CacheKernel.AChangedReferenceInAnyLaneOfAGroupGivesOneFlushedLine/*'

# The contract between the module and its hosts.
plant "tarne_host plans CACHE sizes only up to 2 MB" native host_tool/model/cases.cpp \
  'test == Test::Cache ? contract::cacheSizeCount : contract::ramSizeCount' \
  'test == Test::Cache ? contract::cacheSizeCount - 1 : contract::ramSizeCount' \
  'unit_tests:HostAgreement.TheModuleRunsExactlyTheSizesTarneHostPlans host_tool_unit_tests:Plan.CasesInPlanOrderOrWhyNot'
plant "the host's checker expects another title than the module writes" native host/report_check.cpp \
  'const std::regex titleFormat(literal(contract::titleOpening)' \
  'const std::regex titleFormat(literal("VANTORIX TARNE_MARK1 v7.4 (")' \
  'unit_tests:HostAgreement.TheHostChecksAndReadsEveryReportTheModuleWrites host_tool_unit_tests:Outcome.JudgedFromTheRunsEndAndItsReport'
plant "tarne_host names 3DNow! on the Mode line by its command word" native host_tool/model/cases.cpp \
  'case InstructionSet::Amd3dnow: return contract::amd3dnowLabel;' \
  'case InstructionSet::Amd3dnow: return contract::amd3dnowWord;' \
  'unit_tests:HostAgreement.TheHostChecksAndReadsEveryReportTheModuleWrites host_tool_unit_tests:Cases.SizeLabelsCaseNamesAndKeptReportNames'
plant "the notice reworded" native common/contract_report.h \
  'Floating-point and memory benchmark' 'Floating-point and memory bench' \
  'unit_tests:Report.TheHeaderIsWrittenAndFlushedLineByLine'

# The POSIX platform layer.
plant "stop signals not held while the module works" native platform/platform_posix.cpp \
  $'    const sigset_t stop = stopSignalSet();\n    sigprocmask(SIG_BLOCK, &stop, nullptr);\n}' '}' \
  'platform_tests:PlatformDeathTest.AStopSignalWaitsForTheMessageLoop'

# The host library's process layer.
plant "a child is started unpinned" native host/child_process_posix.cpp \
  'if (cores != nullptr && sched_setaffinity(0, sizeof *cores, cores) != 0) {' \
  'if (cores != nullptr && false) {' \
  'child_process_tests:Pinning.TheChildRunsOnItsCoreFromItsFirstInstruction child_process_tests:Starts/Refusal.StartFailsSayingWhyAndNothingRuns/*'
plant "the stop request sends no signal" native host/child_process_posix.cpp \
  '::kill(static_cast<pid_t>(processId_), SIGTERM) == 0' '::kill(static_cast<pid_t>(processId_), 0) == 0' \
  'child_process_tests:Ending.RequestStopSendsSigterm'
plant "the command line joins its words with two blanks" native host/child_process_posix.cpp \
  'line += " " + argument;' 'line += "  " + argument;' \
  'child_process_tests:Lines/CommandLine.IsTheProgramAndItsWords/*'
plant "a wait looks every 5 ms instead of sleeping until the child ends" native host/child_process_posix.cpp \
  'const double longest = everyEndSeen ? seconds : std::min(seconds, 0.005);' \
  'const double longest = std::min(seconds, 0.005);' \
  'child_process_tests:Ending.WaitForAnyWakesWhenTheFirstChildEnds child_process_tests:Ending.WaitSleepsUntilTheChildEnds'

# tarne_host's stages.
plant "the CV over the population instead of the sample" native host_tool/stats/aggregate.cpp \
  'std::sqrt(squares / static_cast<double>(figures.size() - 1))' 'std::sqrt(squares / static_cast<double>(figures.size()))' \
  'host_tool_unit_tests:Aggregate.MedianExtremesMeanAndSampleCv host_tool_unit_tests:Aggregate.RunsWithoutAFinalFigureCountOnlyTheirErrLines'
plant "a CSV field's quotes not doubled" native host_tool/export/case_identity.cpp \
  "if (c == '\"') {" 'if (false) {' \
  'host_tool_unit_tests:Csv.FieldsWithCommasQuotesOrLineEndsAreQuoted'
plant "the reports folder not checked before the sweep" native host_tool/cli/output_check.cpp \
  'return checkFolder(settings.reportsDirectory, error);' 'return true;' \
  'host_tool_unit_tests:OutputCheck.EveryOutputAskedForCanBeWritten'

# What the installed layout brings besides the programs.
plant "the manual page misses an option of tarne_host run" native man/tarne_host.1.in \
  '.BI \-\-grace " seconds"' '.BI \-\-slack " seconds"' \
  'ctest:manual_pages'
plant "the completion misses an option of tarne_host run" native completions/tarne_host.bash \
  '--marker --core' '--marker' \
  'ctest:bash_completion'
plant "the manual page of the module without the version" native man/tarne_mark.1.in \
  '"tarne_mark @PROJECT_VERSION@"' '"tarne_mark"' \
  'ctest:manual_pages'
plant "the manual page of tarne_latency without its exit codes" native man/tarne_latency.1.in \
  '.SH EXIT STATUS' '.SH EXIT CODES' \
  'ctest:manual_pages'

# compare's statistics and the outlier marks.
plant "Mann-Whitney without the tie correction" native host_tool/stats/statistics.cpp \
  '((all + 1) - tieTerm / (all * (all - 1)))' '(all + 1)' \
  'host_tool_unit_tests:Statistics.MannWhitneyAgreesWithScipy'
plant "a one-sided p-value" native host_tool/stats/statistics.cpp \
  'test.pValue = std::min(1.0, 2.0 * tail);' 'test.pValue = std::min(1.0, tail);' \
  'host_tool_unit_tests:Compare.VerdictsOfTheRankTest host_tool_unit_tests:Statistics.MannWhitneyAgreesWithScipy'
plant "the exact distribution used up to 9 runs a side" native host_tool/stats/statistics.cpp \
  'constexpr size_t exactSampleLimit = 8;' 'constexpr size_t exactSampleLimit = 9;' \
  'host_tool_unit_tests:Statistics.MannWhitneyAgreesWithScipy'
plant "the Hodges-Lehmann interval's lower bound one rank off" native host_tool/stats/statistics.cpp \
  'interval.low = differences[static_cast<size_t>(k) - 1];' 'interval.low = differences[static_cast<size_t>(k)];' \
  'host_tool_unit_tests:Compare.VerdictsOfTheRankTest host_tool_unit_tests:Statistics.HodgesLehmannIntervalFromTheOrderedDifferences'
plant "compare's verdict the wrong way round" native host_tool/analysis/compare.cpp \
  'const bool fell = test.u > pairs / 2;' 'const bool fell = test.u < pairs / 2;' \
  'host_tool_unit_tests:Compare.VerdictsOfTheRankTest host_tool_tests:CompareRuns.JsonHoldsTheTestAndTheInterval'
plant "Tukey's fences at 3 interquartile ranges" native host_tool/stats/outliers.cpp \
  'const double reach = 1.5 * (upper - lower);' 'const double reach = 3 * (upper - lower);' \
  'host_tool_unit_tests:Aggregate.OutliersOutsideTukeysFencesAreMarkedNotDropped'

# The machine's fingerprint and the noise guard.
plant "the hypervisor read from bit 30 of leaf 1 (RDRAND) instead of bit 31" native host_tool/machine/cpuid_facts.cpp \
  'hypervisorBit = 1u << 31;' 'hypervisorBit = 1u << 30;' \
  'host_tool_unit_tests:Fingerprint.EveryFactTheFilesShowAndNullForTheRest host_tool_unit_tests:Fingerprint.TheHypervisorIsBit31OfLeafOneAndItsVendorIsReadOnlyThen'
plant "the extended model folded in for family 15 only" native host_tool/machine/cpuid_facts.cpp \
  'family == 0x6 || family == 0xF ? (extendedModel << 4) + model : model;' 'family == 0xF ? (extendedModel << 4) + model : model;' \
  'host_tool_unit_tests:Fingerprint.EveryFactTheFilesShowAndNullForTheRest host_tool_unit_tests:Fingerprint.TheSignatureFoldsInTheExtendedFamilyAndModelWhereTheVendorsSay'
plant "the ways of a leaf 4 cache read without their +1" native host_tool/machine/cpuid_facts.cpp \
  'const long long ways = ((r.ebx >> 22) & 0x3FF) + 1;' 'const long long ways = (r.ebx >> 22) & 0x3FF;' \
  'host_tool_unit_tests:Fingerprint.CachesFromTheLeavesOfEachVendor host_tool_unit_tests:Fingerprint.CachesOfACoreFromSysfsElseFromTheLeaves'
plant "AMD's leaf 0x8000001D read without the topology extensions" native host_tool/machine/cpuid_facts.cpp \
  'if (maxExtended >= 0x8000001D && (cpuid(0x80000001, 0).ecx & topologyExtensions) != 0) {' 'if (maxExtended >= 0x8000001D) {' \
  'host_tool_unit_tests:Fingerprint.CachesFromTheLeavesOfEachVendor host_tool_unit_tests:Fingerprint.EveryFactTheFilesShowAndNullForTheRest'
plant "a governor invented where cpufreq is missing" native host_tool/machine/linux_files.cpp \
  $'    if (governor) {\n        f.governor = trimmed(*governor);\n    }' '    f.governor = governor ? trimmed(*governor) : "performance";' \
  'host_tool_unit_tests:Fingerprint.EveryFactTheFilesShowAndNullForTheRest'
plant "one NUMA node invented where sysfs has no node folder" native host_tool/machine/linux_files.cpp \
  'f.numaNodes = static_cast<int>(nodes->size());' 'f.numaNodes = static_cast<int>(nodes->size());
    } else {
        f.numaNodes = 1;' \
  'host_tool_unit_tests:Fingerprint.EveryFactTheFilesShowAndNullForTheRest'
plant "tarne_host and its modules counted among the busy processes" native host_tool/machine/noise_guard.cpp \
  'seen.ours = seen.ours || ours.count(process.pid) != 0;' 'seen.ours = false;' \
  'host_tool_unit_tests:NoiseGuard.AProcessBusierThanATenthOfACoreBesideTheSweep'
plant "a SHA-256 round constant off by one" native host_tool/base/sha256.cpp '0x428a2f98' '0x428a2f99' \
  'host_tool_unit_tests:Sha256.OfAFileLongerThanOneRead host_tool_unit_tests:Sha256.TheStandardVectors'

# Machines and builds told apart.
plant "compare names no difference between the files' machines" native host_tool/analysis/machine_facts.cpp \
  'if (difference.older != difference.newer) {' 'if (false) {' \
  'host_tool_unit_tests:Compare.AnotherMicrocodeIsNamed host_tool_tests:CompareMachines.TheHeaderNamesWhatTellsTheFilesApartAndSameMachineRefuses'
plant "memory compared to the kilobyte" native host_tool/analysis/machine_facts.cpp \
  '/ (1024.0 * 1024.0))) + " GiB";' '/ 1.0)) + " GiB";' \
  'host_tool_tests:CompareMachines.TheHeaderNamesWhatTellsTheFilesApartAndSameMachineRefuses'
plant "fleet names no fact of a slow machine" native host_tool/analysis/fleet.cpp \
  'if (*own != majority->first) {' 'if (false) {' \
  'host_tool_tests:Fleet.SlowFailedAndMissingMachinesAndTheExitCode'
# Copies of the module run at once.
plant "a run's figure the last copy's instead of the sum" native host_tool/model/copies.cpp \
  '*run.finalFigure += *copy.run.finalFigure;' '*run.finalFigure = *copy.run.finalFigure;' \
  'host_tool_unit_tests:Copies.ACopyThatFailsFailsTheRunNamedWithItsCore host_tool_unit_tests:Copies.TheRunsFigureIsTheSumOfEveryCopysFinalFigure'
plant "the overlap blind to copies after the second" native host_tool/model/copies.cpp \
  'lastStart = std::max(lastStart, copy.startOffset);' 'lastStart = std::max(lastStart, copies[1].startOffset);' \
  'host_tool_unit_tests:Copies.OverlapIsTheShareOfTheLongestCopysTimeWhenAllRan'
plant "SMT siblings taken before the other physical cores" native host_tool/machine/core_order.cpp \
  'return std::tie(a.thread, a.rank, a.group) < std::tie(b.thread, b.rank, b.group);' \
  'return std::tie(a.rank, a.thread, a.group) < std::tie(b.rank, b.thread, b.group);' \
  'host_tool_unit_tests:Copies.CountsAndCoresFromTheCommandLine host_tool_unit_tests:CoreOrder.PhysicalCoresFirstSpreadOverPackagesAndNodesSiblingsLast'
plant "one package filled before the next" native host_tool/machine/core_order.cpp \
  'return std::tie(a.thread, a.rank, a.group) < std::tie(b.thread, b.rank, b.group);' \
  'return std::tie(a.thread, a.group, a.rank) < std::tie(b.thread, b.group, b.rank);' \
  'host_tool_unit_tests:CoreOrder.PhysicalCoresFirstSpreadOverPackagesAndNodesSiblingsLast'
plant "every copy given the first core of the order" native host_tool/sweep/sweep.cpp \
  'copy.place = settings.coreOrder[static_cast<size_t>(i)];' 'copy.place = settings.coreOrder[0];' \
  'host_tool_unit_tests:Copies.EachCopyIsGivenItsCoreFolderAndReport'
plant "a count above the usable cores let through" native host_tool/sweep/plan.cpp \
  'if (most > usable) {' 'if (false) {' \
  'host_tool_unit_tests:Copies.CountsAndCoresFromTheCommandLine'
plant "memory needed by one copy, whatever the count" native host_tool/sweep/plan.cpp \
  'return static_cast<long long>(spec.copies) * (spec.sizeKb + processKb)' 'return (spec.sizeKb + processKb)' \
  'host_tool_unit_tests:Copies.CasesWhoseBuffersDoNotFitAreSkipped'
plant "efficiency without the count of copies" native host_tool/model/copies.cpp \
  'return *result.aggregate.median / (result.spec.copies * *candidate.aggregate.median);' \
  'return *result.aggregate.median / *candidate.aggregate.median;' \
  'host_tool_unit_tests:Copies.EfficiencyIsTheAggregateOverCountTimesOneCopy'
plant "compare matching cases whatever their copies" native host_tool/model/cases.cpp \
  ' && a.copies == b.copies && a.load == b.load' ' && a.load == b.load' \
  'host_tool_unit_tests:Copies.CompareMatchesCasesByTheirCopies host_tool_unit_tests:Copies.EfficiencyIsTheAggregateOverCountTimesOneCopy'
plant "version 1 files refused" native host_tool/export/results_json.cpp \
  'field("version").whole(1, ' 'field("version").whole(2, ' \
  'host_tool_unit_tests:Json.AVersionOneFileStillLoads host_tool_unit_tests:Json.LandedFilesOfBothVersionsLoad'
plant "the result reader accepts another format word" native host_tool/export/results_json.cpp \
  'if (top.field("format").text() != resultsFormat) {' 'if (top.field("format").text().empty()) {' 'host_tool_tests:HostileResultFiles.CompareRefusesEachWithOneLineNamingTheField host_tool_tests:HostileResultFiles.FleetListsTheMachineAsUnreadable'
plant "negative figures read from a result file" native host_tool/export/results_json.cpp \
  'object.number(key, 0, maxFigure, Presence::nullable)' 'object.number(key, -maxFigure, maxFigure, Presence::nullable)' \
  'host_tool_tests:HostileResultFiles.CompareRefusesEachWithOneLineNamingTheField host_tool_tests:HostileResultFiles.FleetListsTheMachineAsUnreadable'
plant "the other copies left running when one fails" native host_tool/sweep/case_run.cpp \
  '                    if (isFailure(copies_[i].run.outcome)) {' '                    if (false) {' 'host_tool_tests:Copies.AFailingCopyFailsTheRunAndTheOtherIsStopped'
plant "Ctrl-C stops the first copy only" native host_tool/sweep/case_run.cpp \
  $'            if (running_[i]) {\n                stopping.push_back(i);' \
  $'            if (running_[i] && stopping.empty()) {\n                stopping.push_back(i);' 'host_tool_tests:Copies.CtrlCStopsEveryCopy'
plant "the watch wakes every 50 ms, as its waits on each copy in turn did" native host_tool/sweep/case_run.cpp \
  'const double pause = std::min(nextWatch, deadline) - secondsSince(first_);' \
  'const double pause = std::min({nextWatch, deadline, secondsSince(first_) + 0.05}) - secondsSince(first_);' 'host_tool_tests:Copies.TheHostSleepsWhileItsCopiesRun'
# The JSON files against their schemas.
plant "a copy's first result time left out of the results" native host_tool/export/results_json.cpp \
  $'        {"firstResultSeconds", copy.firstResultOffset >= 0 ? json(runStart + copy.firstResultOffset) : json(nullptr)},\n' \
  '' \
  'host_tool_unit_tests:Json.ARunOfTwoCopies host_tool_unit_tests:Json.TheWriterWritesVersionTwosShape'
plant "the interval's low end written as 0 where there is no interval" native host_tool/analysis/compare_json.cpp \
  '{"ratioLow", orNull(compared.ratioLow)},' '{"ratioLow", compared.ratioLow.value_or(0)},' \
  'ctest:host_tool_json_schemas'
# The JSON file kept current while the sweep runs, and taken up again.
plant "the file written only at the end" native host_tool/cli/run_command.cpp \
  $'        if (settings_.jsonPath.empty()) {\n            return;\n        }\n        std::string error;' \
  $'        if (true) {\n            return;\n        }\n        std::string error;' 'host_tool_tests:Resume.KilledAtRandomMomentsAndResumedEndsAsAnUninterruptedSweep host_tool_tests:Resume.KilledDuringARunKeepsTheRunsBeforeIt'
plant "resume accepts different settings" native host_tool/cli/resume_check.cpp \
  '        if (setting.recorded != setting.now) {' '        if (false) {' 'host_tool_tests:Resume.RefusesWhatItCannotContinue'
# compare fails what new lost.
plant "a case missing from new passes the comparison" native host_tool/analysis/compare.cpp \
  $'        compared.slowdown = true;\n        compared.note = "MISSING in new";' $'        compared.note = "MISSING in new";' \
  'host_tool_unit_tests:Compare.ACaseMissingFromNewFailsOneOnlyInNewDoesNot host_tool_tests:CompareRuns.JsonHoldsTheTestAndTheInterval'
plant "a case that failed only in new passes the comparison" native host_tool/analysis/compare.cpp \
  'if (now->failed && !old.failed) {' 'if (false) {' \
  'host_tool_unit_tests:Compare.ACaseThatFailedInNewFailsWhateverItsFigure'
# A reference of healthy machines, and machines checked against it.
plant "a machine of an unknown kind passes the check" native host_tool/analysis/health_check.cpp \
  $'            checked.state = HealthState::UnknownKind;\n            checked.why = "no reference for "' \
  $'            checked.why = "no reference for "' \
  'host_tool_tests:FleetCheck.MachinesHeldToTheReferenceOfTheirKind host_tool_tests:FleetCheck.TheReferenceAndTheChecksJsonHoldEveryCase'
plant "the band's floor ignored" native host_tool/analysis/reference.cpp \
  'std::max(floorPercent, reference.spreadPercent * spreadFactor)' 'reference.spreadPercent * spreadFactor' \
  'host_tool_tests:FleetCheck.MachinesHeldToTheReferenceOfTheirKind host_tool_tests:FleetCheck.TheReferenceAndTheChecksJsonHoldEveryCase'
plant "the spread factor ignored" native host_tool/analysis/reference.cpp \
  'reference.spreadPercent * spreadFactor));' 'reference.spreadPercent));' \
  'host_tool_tests:FleetCheck.MachinesHeldToTheReferenceOfTheirKind'
plant "the reference's value the machines' mean instead of their median" native host_tool/analysis/reference.cpp \
  'reference.value = medianOf(medians);' \
  'reference.value = 0; for (double m : medians) reference.value += m / static_cast<double>(medians.size());' \
  'host_tool_tests:FleetCheck.AUniformlySlowFleetPassesTheFleetButNotTheReference host_tool_tests:FleetCheck.MachinesHeldToTheReferenceOfTheirKind'
plant "a failed or stopped file taken into the reference" native host_tool/analysis/reference.cpp \
  'if (machine.state != MachineState::Ok) {' \
  'if (machine.state == MachineState::Missing || machine.state == MachineState::Unreadable) {' \
  'host_tool_tests:FleetReference.MadeOfTheUsableFilesPerKind'
plant "a case of the reference missing from the machine passes the check" native host_tool/analysis/health_check.cpp \
  'if (last.verdict != CaseVerdict::Within) {' \
  'if (last.verdict == CaseVerdict::Below || last.verdict == CaseVerdict::Above) {' \
  'host_tool_tests:FleetCheck.MachinesHeldToTheReferenceOfTheirKind'
plant "a figure above the band passes the check" native host_tool/analysis/health_check.cpp \
  ': *checked.median > bandHigh(reference) ? CaseVerdict::Above' ': false ? CaseVerdict::Above' \
  'host_tool_tests:FleetCheck.MachinesHeldToTheReferenceOfTheirKind'
plant "the reference's band not read back" native host_tool/analysis/reference_json.cpp \
  'c.bandPercent = *caseField.number("bandPercent", 0, 100, Presence::required);' 'c.bandPercent = 5;' \
  'host_tool_tests:FleetCheck.AReferenceFromElsewhereIsRefusedInOneLine host_tool_tests:FleetCheck.MachinesHeldToTheReferenceOfTheirKind'
plant "a file of another format taken as a reference" native host_tool/analysis/reference_json.cpp \
  'if (top.text("format", Presence::required) != std::string(referenceFormat)) {' 'if (false) {' \
  'host_tool_tests:FleetCheck.AReferenceFromElsewhereIsRefusedInOneLine'
# The control group's limits.
plant "a parent group's lower memory limit ignored" native host_tool/machine/linux_files.cpp \
  '(!lowest || *bytes / 1024 < *lowest)' '!lowest' \
  'host_tool_unit_tests:Cgroup.MemoryLimitAndCpusOfTheProcessesGroup'
plant "cgroup v1's count for no limit taken as a limit" native host_tool/machine/linux_files.cpp \
  '*bytes >= 0 && *bytes < noLimitV1 &&' '*bytes >= 0 &&' \
  'host_tool_unit_tests:Cgroup.MemoryLimitAndCpusOfTheProcessesGroup'
plant "the v1 cpuset read from its configured, not its effective, cores" native host_tool/machine/linux_files.cpp \
  '+ "cpuset.effective_cpus"));' '+ "cpuset.cpus"));' \
  'host_tool_unit_tests:Cgroup.MemoryLimitAndCpusOfTheProcessesGroup'
# Files replaced whole, outputs kept apart.
plant "an output written in place, as before it was replaced whole" native host_tool/base/file_output_posix.cpp \
  'std::string temporary = (folder / ("." + target.filename().string() + ".tarne-XXXXXX")).string();' \
  'std::string temporary = target.string(); const int unused = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644); ::close(unused); temporary += "XXXXXX";' \
  'host_tool_unit_tests:FileOutputDeathTest.AFullDiskKeepsTheOldFile'
plant "a failed write's temporary file left behind" native host_tool/base/file_output_posix.cpp \
  $'    if (!ok) {\n        ::unlink(temporary.c_str());' $'    if (!ok) {' \
  'host_tool_unit_tests:FileOutputDeathTest.AFullDiskKeepsTheOldFile'
plant "a reader that has gone ends tarne_host with SIGPIPE" native host_tool/cli/main.cpp \
  $'    host_tool::keepRunningWhenOutputCloses();\n' '' 'host_tool_tests:Outputs.AClosedPipeOnStandardOutputLosesNoFile'
plant "two outputs that name one file let through" native host_tool/cli/output_check.cpp \
  'if (!outputs[j].path.empty() && sameFile(outputs[i].path, outputs[j].path)) {' 'if (false) {' \
  'host_tool_unit_tests:OutputCheck.EveryOutputAskedForCanBeWritten'
# A run's outcome and the exit codes that carry it.
plant "ERR lines judged ok" native host_tool/sweep/report_reading.cpp \
  $'        record.outcome = Outcome::VerificationErrors;\n' $'        record.outcome = Outcome::Ok;\n' 'host_tool_unit_tests:Outcome.JudgedFromTheRunsEndAndItsReport host_tool_tests:Failures.ErrLinesAndRejectedReportsAreRecorded'
plant "an interrupted run counted as a failure" native host_tool/model/results.cpp \
  'return outcome != Outcome::Ok && outcome != Outcome::Interrupted;' 'return outcome != Outcome::Ok;' 'host_tool_unit_tests:Copies.ACopyThatFailsFailsTheRunNamedWithItsCore host_tool_unit_tests:Outcome.NamesAndWhichFailTheSweep'
plant "a sweep with a failed run exits 0" native host_tool/cli/run_command.cpp \
  $'    if (sweepFailed(sweep)) {\n        return 1;' $'    if (sweepFailed(sweep)) {\n        return 0;' 'host_tool_tests:Failures.ErrLinesAndRejectedReportsAreRecorded'
plant "compare's threshold ignored" native host_tool/analysis/compare.cpp \
  'compared.slowdown = decidedSlower && speedRatio(old.spec.test, ratio) < lowest;' 'compared.slowdown = decidedSlower;' \
  'host_tool_unit_tests:Compare.ACaseThatFailedInNewFailsWhateverItsFigure host_tool_unit_tests:Compare.RatiosAgainstTheThreshold'
plant "compare exits 0 on a slowdown" native host_tool/cli/commands.cpp \
  'return comparison.slowdown ? 1 : 0;' 'return 0;' \
  'host_tool_tests:Compare.AFigureLostInTheNewFileCountsAsSlowdown host_tool_tests:Compare.RatiosCasesInOneFileAndASlowdownBeyondTheThreshold'
plant "fleet never flags a slow machine" native host_tool/analysis/fleet.cpp \
  $'                if (*fleetCase.ratio[m] < lowest) {\n                    fleet.machines[m].state = MachineState::Flagged;' \
  $'                if (*fleetCase.ratio[m] < lowest) {' \
  'host_tool_tests:Fleet.JsonAndCsvHoldEveryMachinesRatio host_tool_tests:Fleet.SlowFailedAndMissingMachinesAndTheExitCode'
plant "fleet takes a missing machine for a healthy one" native host_tool/analysis/fleet.cpp \
  $'            machine.state = MachineState::Missing;\n' $'            machine.state = MachineState::Ok;\n' \
  'host_tool_tests:Fleet.SlowFailedAndMissingMachinesAndTheExitCode host_tool_tests:FleetCheck.MachinesHeldToTheReferenceOfTheirKind'
plant "a kept report's failed copy passed over" native host_tool/sweep/case_run.cpp \
  'return problem ? copy.keptReportPath + ": " + problem.message() : "";' 'return "";' 'host_tool_tests:Outputs.AReportThatCannotBeKeptIsNamedAndFailsTheExitCode'
plant "the CSV writes every run as one copy" native host_tool/export/case_identity.cpp \
  '"," + std::to_string(spec.copies);' '"," + std::to_string(1);' \
  'host_tool_unit_tests:Csv.CopiesTellACasesRowsApart'
plant "a new sweep replaces an unfinished one's file" native host_tool/cli/run_command.cpp \
  'if (settings.resumePath.empty() && holdsUnfinishedSweep(settings.jsonPath)) {' 'if (false) {' 'host_tool_tests:Resume.ANewSweepDoesNotReplaceAnUnfinishedOne host_tool_tests:Resume.KilledAtRandomMomentsAndResumedEndsAsAnUninterruptedSweep'
plant "a stopped sweep's file taken for a finished one" native host_tool/model/result_file.cpp \
  'if (file.interrupted) {' 'if (false) {' \
  'host_tool_tests:Fleet.SlowFailedAndMissingMachinesAndTheExitCode host_tool_tests:FleetCheck.MachinesHeldToTheReferenceOfTheirKind'
# The report page: what it shows must be what the files and compare say, and
# text from a file must stay text.
plant "a host name written into the report unescaped" native host_tool/pages/report_machine.cpp \
  'std::string line = "host <b>" + htmlEscaped(file.host.empty() ? "not named" : file.host) + "</b>";' \
  'std::string line = "host <b>" + (file.host.empty() ? "not named" : file.host) + "</b>";' \
  'ctest:host_tool_report'
plant "the comparison's verdict class the wrong way round" native host_tool/pages/compare_report.cpp \
  'case Verdict::Slower: return "verdict-slower";' 'case Verdict::Slower: return "verdict-faster";' \
  'ctest:host_tool_report'
plant "a failed machine drawn as a healthy one on the fleet's strips" native host_tool/pages/fleet_report.cpp \
  '} else if (machine.state == MachineState::Failed) {' '} else if (false) {' \
  'ctest:host_tool_report'
plant "the report's policy lets the page fetch from anywhere" native host_tool/pages/report_page.cpp \
  $'"default-src \'none\'; style-src \'unsafe-inline\'; img-src data:"' '"default-src *"' \
  'ctest:host_tool_report'
plant "the report's table gives the medians a decimal the files do not have" native host_tool/pages/report_sweep.cpp \
  '"</td><td class=\"n\">" + figureText(summary.median)' '"</td><td class=\"n\">" + fixedOrDash(summary.median, 1)' \
  'ctest:host_tool_report'
# The report's layout: no sideways scrolling at 1,280 and 800 pixels, and on
# A4 no row, chart or word cut.
plant "the report's tables 1,600 pixels wide" native host_tool/pages/report_page.cpp \
  'table{width:100%;margin:4px 0 12px' 'table{width:1600px;margin:4px 0 12px' \
  'ctest:host_tool_report_layout'
plant "a section does not scroll in itself when its table is wider than the window" native host_tool/pages/report_page.cpp \
  'section{overflow-x:auto}' 'section{}' \
  'ctest:host_tool_report_layout'
plant "the title does not wrap a long host name" native host_tool/pages/report_page.cpp \
  'h1{font-size:21px;margin:6px 0 2px;overflow-wrap:anywhere}' 'h1{font-size:21px;margin:6px 0 2px}' \
  'ctest:host_tool_report_layout'
plant "the fleet's matrix keeps its case headers on one line" native host_tool/pages/report_page.cpp \
  'table.matrix th.n{white-space:normal}' 'table.matrix th.n{}' \
  'ctest:host_tool_report_layout'
plant "printed tables in the screen's type" native host_tool/pages/report_page.cpp \
  'table{font-size:7.5pt}' 'table{}' \
  'ctest:host_tool_report_layout'
plant "printed rows split across sheets" native host_tool/pages/report_page.cpp \
  'figure.chart,tr,.warn,.summary{break-inside:avoid}' 'figure.chart,.warn,.summary{break-inside:avoid}' \
  'ctest:host_tool_report_layout'
plant "a chart's heading left alone at the foot of a sheet" native host_tool/pages/report_page.cpp \
  'h2,h3{break-after:avoid}' 'h2{break-after:avoid}' \
  'ctest:host_tool_report_layout'
plant "a chart taller than a sheet" native host_tool/pages/report_page.cpp \
  'svg.chart{display:block;width:100%;height:auto;' 'svg.chart{display:block;width:100%;height:1400px;' \
  'ctest:host_tool_report_layout'
# tarne_latency's count check.
plant "the load count not checked" native latency/chase_run.cpp \
  'return run.p->ordinal == run.loadsDone % run.lineCount;' 'return true;' \
  'latency_unit_tests:*ShortCycle.FailsTheCountCheck*'

# Pictures: the format by the extension, the kept data, the fleet's strips.
plant "an SVG written with the PNG terminal" native host_tool/pictures/picture_format.cpp \
  '    case PictureFormat::Svg: return "set terminal svg noenhanced' \
  '    case PictureFormat::Svg: return "set terminal pngcairo noenhanced' \
  'host_tool_tests:PictureFormats.TheExtensionChoosesTheFormat'
plant "any extension drawn as a PNG" native host_tool/pictures/picture_format.cpp \
  $'    return std::nullopt;\n}' $'    return PictureFormat::Png;\n}' \
  'host_tool_tests:PictureFormats.AnyOtherExtensionIsRefusedBeforeAnythingIsRead host_tool_tests:Outputs.AnOutput*'
plant "the picture's extension checked only when gnuplot draws, after the sweep" native \
  host_tool/cli/output_check.cpp 'if (!pictureFormatOf(path)) {' 'if (false) {' \
  'host_tool_tests:Outputs.AnOutput*'
plant "the kept plot data removed as the scratch folder is" native host_tool/pictures/gnuplot_drawing.cpp \
  $'    if (keptFolder.empty()) {\n        fs::remove_all(folder, ignored);\n    }\n    if (picture.empty())' \
  $'    fs::remove_all(folder, ignored);\n    if (picture.empty())' \
  'host_tool_tests:PictureFormats.Kept*'
plant "the CPU bars' labels joined by an underscore" native host_tool/pictures/plot.cpp \
  'std::string row = setLabel(set) + copiesSuffix(count);' \
  'std::string row = setLabel(set) + (count > 1 ? "_x" + std::to_string(count) : "");' \
  'host_tool_tests:PictureFormats.KeptBarLabelsReadAsTheCasesAreNamed'
plant "the panels stacked in one column" native host_tool/pictures/plot.cpp \
  'return {2, (panelCount + 1) / 2, plotGridPanelWidth, plotGridPanelHeight};' \
  'return {1, panelCount, plotGridPanelWidth, plotGridPanelHeight};' \
  'host_tool_tests:Plot.OnePanelPerTestInOnePngInTwoColumns'
plant "the fleet's slow machines drawn as the others" native host_tool/pictures/fleet_plot.cpp \
  'if (ratio < threshold) {' 'if (ratio < 0) {' \
  'host_tool_tests:Fleet.ManyMachinesAreDrawnAsOneStripPerCase'
plant "the fleet's slow machines named highest first" native host_tool/pictures/fleet_plot.cpp \
  'return a.ratio < b.ratio; });' 'return a.ratio > b.ratio; });' \
  'host_tool_tests:Fleet.ManyMachinesAreDrawnAsOneStripPerCase'

# A scratch folder of the process's own, whatever its process ID.
plant "the scratch folder named by the process ID" native host_tool/cli/run_command.cpp \
  'settings.scratchFolder = newScratchFolder("tarne_host", error);' \
  'settings.scratchFolder = (fs::temp_directory_path() / ("tarne_host-" + std::to_string(thisProcessId()))).string(); fs::create_directories(settings.scratchFolder);' \
  'host_tool_tests:Scratch.TwoSweepsWithTheSameProcessIdKeepTheirRuns'

# run --quick: its sizes from the caches, a copy on every core, and the
# options it refuses beside it.
plant "the quick check's large size only twice the largest cache" native host_tool/sweep/quick_check.cpp \
  'if (*size >= 8 * largestKb) {' 'if (*size >= 2 * largestKb) {' \
  'host_tool_unit_tests:QuickCheck.SizesInsideL2AndFarBeyondTheLargestCache host_tool_tests:QuickCheck.*'
plant "the quick check runs one copy" native host_tool/sweep/quick_check.cpp \
  'settings.copies = {"all"};' 'settings.copies = {"1"};' \
  'host_tool_unit_tests:QuickCheck.SetsItsCasesAndSaysThem host_tool_tests:QuickCheck.*'
plant "--quick lets --seconds pass beside it" native host_tool/cli/options.cpp \
  '{"--tests", "--sets", "--sizes", "--seconds",' '{"--tests", "--sets", "--sizes",' \
  'host_tool_tests:QuickCheck.RefusesTheOptionsItSetsAndRunsNoModule'

# The health-check script as slurmd runs it, and the playbooks' package and
# report (the real Slurm and Ansible tests, a minute or more each).
plant "the health check looks for tarne_host on the PATH alone" native deploy/slurm/tarne-healthcheck.sh \
  'tool=${TARNE_HOST:-$(command -v tarne_host || echo /opt/tarne-mark/bin/tarne_host)}' 'tool=${TARNE_HOST:-tarne_host}' \
  'ctest:deploy_slurm'
plant "a check with no reference fails the node" native deploy/slurm/tarne-healthcheck.sh \
  'say "cannot read the reference $reference"; exit 2;' 'say "cannot read the reference $reference"; exit 1;' \
  'ctest:deploy_slurm'
plant "a broken reference taken for an unhealthy node" native deploy/slurm/tarne-healthcheck.sh \
  'if [ "$check_status" -ne 1 ]; then' 'if [ "$check_status" -gt 2 ]; then' \
  'ctest:deploy_slurm'
plant "a missing tarne_host not named" native deploy/slurm/tarne-healthcheck.sh \
  'if [ ! -x "$(command -v "$tool")" ]; then' 'if false; then' \
  'ctest:deploy_slurm'
plant "--no-drain drains" native deploy/slurm/tarne-healthcheck.sh \
  'if [ "$drain" -eq 0 ]; then echo "$reason"; exit 1; fi' '' \
  'ctest:deploy_slurm'
plant "the batch script's report of two nodes a comparison" native deploy/slurm/sweep.sbatch \
  'if ! "$tool" report --fleet' 'if ! "$tool" report' \
  'ctest:deploy_slurm'
plant "a refused mount namespace not said" native tests/deploy/slurm_test.sh \
  'if ! refused=$(unshare --mount true 2>&1); then' 'if false; then' \
  'ctest:slurm_start_script'
plant "the playbook takes the .deb on a host without apt" native deploy/ansible/sweep_host.yml \
  "('deb' if ansible_facts.pkg_mgr == 'apt' else 'tarball')" "'deb'" \
  'ctest:deploy_ansible'
plant "the sweep play's report not beside its table" native deploy/ansible/sweep.yml \
  "['-o', tarne_results_path + '/fleet.html']" "['-o', tarne_results_path + '/report.html']" \
  'ctest:deploy_ansible'
plant "the check play's report of two hosts a comparison" native deploy/ansible/check.yml \
  "'report', '--fleet']" "'report']" \
  'ctest:deploy_ansible'
# The Wine prefix's lock: never held by what Wine leaves running, never waited for without end, held for the whole run.
plant "the Wine server started with the locks' fds open" native scripts/wine/session.sh \
  '2>&1 8>&- 9>&- &' '2>&1 &' \
  'ctest:wine_lock_script'
plant "a watched Wine program started with the locks' fds open" native scripts/wine/session.sh \
  'setsid "$@" 8>&- 9>&- &' 'setsid "$@" &' \
  'ctest:wine_lock_script'
plant "the wait for the Wine prefix's lock without end" native scripts/wine/session.sh \
  'flock -w "$WINE_LOCK_SECONDS" 9 && return 0' 'flock 9 && return 0' \
  'ctest:wine_lock_script ctest:run_tests_script'
plant "the test command lets the Wine prefix's lock go once the prefix is ready" native scripts/test-stages/wine.sh \
  '   exec sleep infinity >/dev/null 2>&1) &' '   ) &' \
  'ctest:run_tests_script'
plant "the watch measures the program's standard error only after starting it" native scripts/wine/session.sh \
  $'  errors=$(readlink "/proc/$BASHPID/fd/2" 2>/dev/null) || errors=\n  if [ -f "$errors" ]; then from=$(stat -c %s "$errors"); else errors=; fi\n  setsid "$@" 8>&- 9>&- &\n  pid=$!\n' \
  $'  setsid "$@" 8>&- 9>&- &\n  pid=$!\n  errors=$(readlink "/proc/$pid/fd/2" 2>/dev/null) || errors=\n  if [ -f "$errors" ]; then from=$(stat -c %s "$errors"); else errors=; fi\n' \
  'ctest:wine_run_script'
plant "a test whose every case was skipped by its skip expression counted as failed" native scripts/summarize-tests.py \
  'PASSED = ("Test Passed.", "Test Pass Reason:")' 'PASSED = ("Test Passed.",)' \
  'ctest:summarize_tests_script'
plant "TARNE_I386=emulated says emulated without registering qemu-i386" native scripts/enable-i386.sh \
  $'  mount -t binfmt_misc binfmt_misc "$binfmt"\n  register\n' $'  mount -t binfmt_misc binfmt_misc "$binfmt"\n' \
  'ctest:emulated_i386_path'
plant "the report's browser always in a network namespace of its own" native tests/host_tool/report_test.py \
  'command = network_namespace() + command' 'command = ["unshare", "--net"] + command' \
  'ctest:host_tool_report_without_sys_admin'

# The latency probe in the sweeps.
plant "all takes the latency probe in" native host_tool/sweep/plan.cpp \
  'return {Test::Cpu, Test::Cache, Test::Ram};' 'return allTests();' \
  'host_tool_tests:LatencySweep.CasesPlannedAndRefused'
plant "a latency case for every set" native host_tool/model/cases.cpp \
  'cases.push_back({test, InstructionSet::Sse, size});
            }
            continue;' 'cases.push_back({test, InstructionSet::Sse, size});
            }' \
  'host_tool_tests:LatencySweep.CasesPlannedAndRefused'
plant "copies of a latency let through" native host_tool/sweep/plan.cpp \
  'if (latency && settings.copyCounts != std::vector<int>{1}) {' 'if (false) {' \
  'host_tool_tests:LatencySweep.CasesPlannedAndRefused'
plant "no look for the latency program" native host_tool/cli/run_command.cpp \
  'if (latency && !fs::is_regular_file(settings.latencyPath, problem)) {' 'if (false) {' \
  'host_tool_tests:LatencySweep.CasesPlannedAndRefused'
plant "lat cases run the module" native host_tool/sweep/sweep.cpp \
  'copy.program = copy.spec.test == Test::Lat ? settings.latencyPath : settings.modulePath;' 'copy.program = settings.modulePath;' \
  'host_tool_tests:LatencySweep.RealProbeIntoEveryOutput host_tool_tests:LatencySweep.CasesPlannedAndRefused host_tool_tests:LatencySweep.ProbeFailuresFailTheRun host_tool_tests:LatencySweep.ResumedWithItsLatencyProgram'
plant "a latency report's order unchecked" native host/report_check.cpp \
  'return checkLatencyOrder(report, endLineNumber, error);' 'return true;' \
  'host_tool_tests:LatencySweep.ProbeFailuresFailTheRun'
plant "a latency in tenths of picoseconds" native host_tool/sweep/report_reading.cpp \
  'value = std::llround(nanoseconds * 1000.0);' 'value = std::llround(nanoseconds * 10000.0);' \
  'host_tool_tests:LatencySweep.RealProbeIntoEveryOutput'
plant "the probe's ERR lines dropped" native host_tool/sweep/report_reading.cpp \
  '        long long picoseconds = 0;
        if (line.key == contract::failureKey) {
            record.errLines.push_back(line.lineNumber);' '        long long picoseconds = 0;
        if (line.key == contract::failureKey) {' \
  'host_tool_tests:LatencySweep.ProbeFailuresFailTheRun'
plant "a latency case written with a set" native host_tool/export/case_identity.cpp \
  '{"set", spec.test == Test::Lat ? json(nullptr) : json(setLabel(spec.set))},' '{"set", setLabel(spec.set)},' \
  'host_tool_tests:LatencySweep.RealProbeIntoEveryOutput ctest:host_tool_json_schemas'
plant "a latency case read with a set" native host_tool/export/case_identity.cpp \
  'set->fail("not null: LAT has no instruction set");' '(void)set;' \
  'host_tool_tests:LatencySweep.ALatencyCaseWithASetIsRefused'
plant "the module block from the latency's report" native host_tool/export/results_json.cpp \
  '            module["latency"] = settings.latencyPath;
            continue;' '            module["latency"] = settings.latencyPath;' \
  'host_tool_tests:LatencySweep.RealProbeIntoEveryOutput'
plant "a resume with another latency program" native host_tool/cli/resume_check.cpp \
  '{"--latency", recorded.latencyPath.value_or(settings.latencyPath), settings.latencyPath},' '' \
  'host_tool_tests:LatencySweep.ResumedWithItsLatencyProgram'
plant "the table's latency unit unsaid" native host_tool/export/results_table.cpp \
  '(latency ? "; LAT: ps (picoseconds) a load, lower is better" : "")' '""' \
  'host_tool_tests:LatencySweep.RealProbeIntoEveryOutput'
plant "a speed ratio that ignores the direction" native host_tool/model/cases.cpp \
  'return lowerIsBetter(test) ? 1.0 / ratio : ratio;' 'return ratio;' \
  'host_tool_tests:LatencySweep.CompareTakesAHigherLatencyAsSlower host_tool_tests:LatencySweep.FleetFlagsTheMachineWithTheHigherLatency'
plant "compare's verdict on a latency the wrong way round" native host_tool/analysis/compare.cpp \
  'compared.verdict = fell != lowerIsBetter(old.spec.test) ? Verdict::Slower : Verdict::Faster;' 'compared.verdict = fell ? Verdict::Slower : Verdict::Faster;' \
  'host_tool_tests:LatencySweep.CompareTakesAHigherLatencyAsSlower'
plant "compare's threshold on a latency the wrong way round" native host_tool/analysis/compare.cpp \
  'compared.slowdown = decidedSlower && speedRatio(old.spec.test, ratio) < lowest;' 'compared.slowdown = decidedSlower && ratio < lowest;' \
  'host_tool_tests:LatencySweep.CompareTakesAHigherLatencyAsSlower'
plant "the fleet's latency ratio the wrong way round" native host_tool/analysis/fleet.cpp \
  'fleetCase.ratio[m] = speedRatio(fleetCase.spec.test, *ofMachine[m]->median / median);' 'fleetCase.ratio[m] = *ofMachine[m]->median / median;' \
  'host_tool_tests:LatencySweep.FleetFlagsTheMachineWithTheHigherLatency'
plant "check calls a higher latency faster" native host_tool/analysis/health_check.cpp \
  ': last.verdict == CaseVerdict::Above ? ", slower"' ': last.verdict == CaseVerdict::Below ? ", slower"' \
  'host_tool_tests:LatencySweep.CheckCallsAHigherLatencySlower'

plant "the report's latency on an axis from 0" native host_tool/pages/report_sweep.cpp \
  'chart.logY = test == Test::Lat;' 'chart.logY = false;' \
  'host_tool_tests:LatencySweep.TheReportDrawsLatencyOnALogAxis'

# Latency under load.
plant "a load count that is none let through" native host_tool/machine/core_order.cpp \
  'if (first < 0 || last < first) {
            error = "load' 'if (false) {
            error = "load' \
  'host_tool_tests:LatencySweep.LoadRefusedBeforeAnyRun'
plant "more loaders than cores let through" native host_tool/sweep/plan.cpp \
  'if (mostLoad + 1 > usable) {' 'if (false) {' \
  'host_tool_tests:LatencySweep.LoadRefusedBeforeAnyRun'
plant "--load without a lat case let through" native host_tool/sweep/plan.cpp \
  'if (!settings.loadCounts.empty() && !latency) {' 'if (false) {' \
  'host_tool_tests:LatencySweep.LoadRefusedBeforeAnyRun'
plant "--load-size without --load let through" native host_tool/sweep/plan.cpp \
  'error = "--load-size is the loaders'"'"' buffer: give their counts with --load";
            return false;' 'error = "--load-size is the loaders'"'"' buffer: give their counts with --load";' \
  'host_tool_tests:LatencySweep.LoadRefusedBeforeAnyRun'
plant "--load-size ignored" native host_tool/sweep/plan.cpp \
  'settings.loadSizeKb = size.sizesKb.front();' '(void)size;' \
  'host_tool_tests:LatencySweep.LoadedProbeBesideALoader ctest:host_tool_json_schemas'
plant "a loaded run's figure the sum of probe and loaders" native host_tool/model/copies.cpp \
  'run.finalFigure = probe.finalFigure;' '' \
  'host_tool_unit_tests:Copies.ALoadedRunIsTheProbesFigureBesideItsLoadersSum host_tool_tests:LatencySweep.LoadedProbeBesideALoader'
plant "the loaders' figures not added" native host_tool/model/copies.cpp \
  'std::optional<long long>(*run.loadFigure + *figure)' 'std::optional<long long>(*figure)' \
  'host_tool_unit_tests:Copies.ALoadedRunIsTheProbesFigureBesideItsLoadersSum'
plant "a loaded run's overlap blind to a late loader" native host_tool/model/copies.cpp \
  'from = std::max(from, copies[i].startOffset);' '' \
  'host_tool_unit_tests:Copies.ALoadedRunIsTheProbesFigureBesideItsLoadersSum'
plant "a loaded run's overlap over the probe's whole life" native host_tool/model/copies.cpp \
  'std::max(copies.front().startOffset, probeEnd - probeSeconds)' 'copies.front().startOffset' \
  'host_tool_unit_tests:Copies.ALoadedRunIsTheProbesFigureBesideItsLoadersSum'
plant "a loaded case run as a plain one" native host_tool/sweep/case_run.cpp \
  'RunRecord run = spec_.load > 0 ? combineLoadedRun(copies_, setup_.seconds) : combineCopies(copies_);' 'RunRecord run = combineCopies(copies_);' \
  'host_tool_tests:LatencySweep.LoadedProbeBesideALoader host_tool_tests:LatencySweep.AFailedLoaderFailsTheRun'
plant "the loaders run the probe" native host_tool/sweep/sweep.cpp \
  'copy.spec = i < spec.copies ? spec : loaderCase(spec);' 'copy.spec = spec;' \
  'host_tool_tests:LatencySweep.LoadedProbeBesideALoader host_tool_tests:LatencySweep.AFailedLoaderFailsTheRun'
plant "the loaded table left out" native host_tool/export/results_table.cpp \
  'table += loadTable(sweep);' '' \
  'host_tool_tests:LatencySweep.LoadedProbeBesideALoader'
plant "the loaders' bandwidth left out of the JSON" native host_tool/export/results_json.cpp \
  'entry["loadMbs"] = orNull(run.loadFigure);' '' \
  'host_tool_tests:LatencySweep.LoadedProbeBesideALoader ctest:host_tool_json_schemas'
plant "the loaders' bandwidth left out of the CSV" native host_tool/export/results_csv.cpp \
  '+ (run.loadFigure ? std::to_string(*run.loadFigure) : "") + ","' '+ std::string(",")' \
  'host_tool_tests:LatencySweep.LoadedProbeBesideALoader'
plant "a case's loaders left out of its identity" native host_tool/export/case_identity.cpp \
  'identity["load"] = spec.load;' '' \
  'host_tool_tests:LatencySweep.LoadedProbeBesideALoader ctest:host_tool_json_schemas'
# Honesty on a virtual machine.
plant "the virtual machine's latency warning on every sweep" native host_tool/machine/noise_guard.cpp \
  'if (!latencyCases || !f.hypervisor || !*f.hypervisor) {' 'if (!f.hypervisor || !*f.hypervisor) {' \
  'host_tool_unit_tests:NoiseGuard.LatencyOnAVirtualMachineAndStealTime'
plant "no latency warning on a virtual machine" native host_tool/cli/run_command.cpp \
  'if (const std::optional<NoiseWarning> vm = latencyOnVmWarning(fingerprint, latency)) {' 'if (const std::optional<NoiseWarning> vm = latencyOnVmWarning(fingerprint, false)) {' \
  'host_tool_tests:LatencySweep.TheVirtualMachineWarning'
plant "steal at the threshold warns" native host_tool/machine/noise_guard.cpp \
  '*f.stealPercent <= stealWarnPercent' '*f.stealPercent < stealWarnPercent' \
  'host_tool_unit_tests:NoiseGuard.LatencyOnAVirtualMachineAndStealTime'
plant "the steal column one to the left" native host_tool/machine/linux_files.cpp \
  'ticks.steal = values[7];' 'ticks.steal = values[6];' \
  'host_tool_unit_tests:StealTime.ReadFromProcStatAndTakenAsAShare'
plant "a steal share of no time passed" native host_tool/machine/fingerprint.cpp \
  'if (end.total <= start.total || end.steal < start.steal) {' 'if (end.total < start.total) {' \
  'host_tool_unit_tests:StealTime.ReadFromProcStatAndTakenAsAShare'
plant "the steal time never measured" native host_tool/cli/run_command.cpp \
  'ticksAtStart && ticksAtEnd ? stealPercentBetween(*ticksAtStart, *ticksAtEnd) : std::nullopt;' 'std::nullopt;' \
  'host_tool_tests:Fingerprint.OfThisMachineInTheResultFile'
plant "the steal time left out of the file" native host_tool/export/fingerprint_json.cpp \
  'if (f.stealPercent || f.stealAbsent) {' 'if (false) {' \
  'host_tool_tests:Fingerprint.OfThisMachineInTheResultFile'
if [ "${1:-}" = --check ]; then
  planted=$(grep -c '^plant "' "$0")
  status=0
  if [ "$unapplied" -ne 0 ]; then
    echo "$unapplied of $planted plants no longer apply"
    status=1
  fi
  if ! python3 "$root/scripts/check-plant-catchers.py" "$root" <<<"${catchers%$'\n'}"; then
    echo "a plant names no catcher, or one that does not exist"
    status=1
  fi
  if [ "$status" -eq 0 ]; then
    echo "every one of the $planted plants applies and names catchers that exist"
  fi
  exit "$status"
fi
echo
if [ "$missed" -ne 0 ]; then
  echo "$missed plant(s) not caught by their catchers, or not applied"
  exit 1
fi
echo "every plant was caught by its catchers"
