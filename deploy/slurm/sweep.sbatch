#!/usr/bin/env bash
# One tarne_host sweep on every node of the allocation, then tarne_host fleet
# over their results:
#
#   sbatch --wait -N NODES deploy/slurm/sweep.sbatch RESULTS_FOLDER
#
# RESULTS_FOLDER must be on a file system every node sees. Each node writes
# RESULTS_FOLDER/<node>.json, named by Slurm's node name (several nodes may
# share a host name), and the fleet's table goes to RESULTS_FOLDER/fleet.txt
# and the job's output, its HTML report to RESULTS_FOLDER/fleet.html. The
# sweep comes from the environment (sbatch passes it on), with these
# defaults:
#   TARNE_TESTS=ram TARNE_SETS=sse2 TARNE_SIZES=64K,256M TARNE_SECONDS=2
#   TARNE_REPETITIONS=3 TARNE_COPIES= (unset: no --copies)
#   TARNE_THRESHOLD= (unset: fleet's own) TARNE_HOST=tarne_host (the program)
# The job fails (and sbatch --wait with it) when a node's sweep failed or the
# fleet names a machine slow, failed or missing.
#
# Each node is the job's alone, with all its memory (--mem=0) and, for its
# one sweep, all its CPUs (the step takes the whole node and its task every
# CPU of it), so that TARNE_COPIES=all runs one copy per CPU of the node.
# Ten minutes fit the defaults (about 30 s) with room; a longer sweep needs
# sbatch --time. Each line of a sweep's output in the job's output begins
# with its node's name.
#SBATCH --job-name=tarne-sweep
#SBATCH --exclusive
#SBATCH --mem=0
#SBATCH --ntasks-per-node=1
#SBATCH --time=00:10:00
set -uo pipefail

out=${1:?usage: sbatch --wait -N NODES sweep.sbatch RESULTS_FOLDER}
tool=${TARNE_HOST:-tarne_host}
sweep=(run --tests "${TARNE_TESTS:-ram}" --sets "${TARNE_SETS:-sse2}" --sizes "${TARNE_SIZES:-64K,256M}"
       -T "${TARNE_SECONDS:-2}" -r "${TARNE_REPETITIONS:-3}")
if [ -n "${TARNE_COPIES:-}" ]; then sweep+=(--copies "$TARNE_COPIES"); fi
threshold=()
if [ -n "${TARNE_THRESHOLD:-}" ]; then threshold=(--threshold "$TARNE_THRESHOLD"); fi

mkdir -p "$out" || exit 2
# Every node of this job is expected; a result left by an earlier job must
# not stand in for a node whose sweep wrote none this time.
files=()
for node in $(scontrol show hostnames "$SLURM_JOB_NODELIST"); do
  rm -f "$out/$node.json"
  files+=("$out/$node.json")
done

# One task per node, with every CPU of its node (--whole: Slurm 20.11 gave a
# step only the CPUs its tasks asked for; later versions do so only with
# --exact);
# a node whose sweep fails does not stop the others. The node's name reaches
# the file name and the output's labels inside the task, as values, never
# through a shell's reading of them.
sweep_status=0
TARNE_OUT="$out" srun --nodes="$SLURM_JOB_NUM_NODES" --ntasks-per-node=1 --whole --kill-on-bad-exit=0 \
  bash -c 'set -o pipefail
    "$@" --json "$TARNE_OUT/$SLURMD_NODENAME.json" 2>&1 | awk -v node="$SLURMD_NODENAME" "{ print node \": \" \$0; fflush() }"' \
  tarne-sweep "$tool" "${sweep[@]}" || sweep_status=$?

fleet_status=0
"$tool" fleet "${threshold[@]}" "${files[@]}" > "$out/fleet.txt" || fleet_status=$?
cat "$out/fleet.txt"
# --fleet: two nodes are a fleet, not a comparison.
if ! "$tool" report --fleet "${threshold[@]}" "${files[@]}" -o "$out/fleet.html"; then
  echo "tarne-sweep: the fleet's report $out/fleet.html could not be written" >&2
  exit 1
fi
if [ "$sweep_status" -ne 0 ]; then
  echo "tarne-sweep: a node's sweep failed (srun exit code $sweep_status)" >&2
  exit 1
fi
exit "$fleet_status"
