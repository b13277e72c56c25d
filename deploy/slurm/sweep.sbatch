#!/usr/bin/env bash
# One tarne_host sweep on every node of the allocation, then tarne_host fleet
# over their results:
#
#   sbatch --wait -N NODES deploy/slurm/sweep.sbatch RESULTS_FOLDER
#
# RESULTS_FOLDER must be on a file system every node sees. Each node writes
# RESULTS_FOLDER/<node>.json, named by Slurm's node name (several nodes may
# share a host name), and the fleet's table goes to RESULTS_FOLDER/fleet.txt
# and the job's output. The sweep comes from the environment (sbatch passes
# it on), with these defaults:
#   TARNE_TESTS=ram TARNE_SETS=sse2 TARNE_SIZES=64K,256M TARNE_SECONDS=2
#   TARNE_REPETITIONS=3 TARNE_COPIES= (unset: no --copies)
#   TARNE_THRESHOLD= (unset: fleet's own) TARNE_HOST=tarne_host (the program)
# The job fails (and sbatch --wait with it) when a node's sweep failed or the
# fleet names a machine slow, failed or missing.
#SBATCH --job-name=tarne-sweep
#SBATCH --exclusive
#SBATCH --ntasks-per-node=1
set -uo pipefail

out=${1:?usage: sbatch --wait -N NODES sweep.sbatch RESULTS_FOLDER}
tool=${TARNE_HOST:-tarne_host}
sweep=(run --tests "${TARNE_TESTS:-ram}" --sets "${TARNE_SETS:-sse2}" --sizes "${TARNE_SIZES:-64K,256M}"
       -T "${TARNE_SECONDS:-2}" -r "${TARNE_REPETITIONS:-3}")
if [ -n "${TARNE_COPIES:-}" ]; then sweep+=(--copies "$TARNE_COPIES"); fi
fleet=(fleet)
if [ -n "${TARNE_THRESHOLD:-}" ]; then fleet+=(--threshold "$TARNE_THRESHOLD"); fi

mkdir -p "$out" || exit 2
# Every node of this job is expected; a result left by an earlier job must
# not stand in for a node whose sweep wrote none this time.
files=()
for node in $(scontrol show hostnames "$SLURM_JOB_NODELIST"); do
  rm -f "$out/$node.json"
  files+=("$out/$node.json")
done

# One task per node; a node whose sweep fails does not stop the others. The
# node's name reaches the file name inside the task, as an argument, never
# through a shell's reading of the values.
sweep_status=0
TARNE_OUT="$out" srun --nodes="$SLURM_JOB_NUM_NODES" --ntasks-per-node=1 --kill-on-bad-exit=0 \
  bash -c 'exec "$@" --json "$TARNE_OUT/$SLURMD_NODENAME.json"' tarne-sweep "$tool" "${sweep[@]}" \
  || sweep_status=$?

fleet_status=0
"$tool" "${fleet[@]}" "${files[@]}" > "$out/fleet.txt" || fleet_status=$?
cat "$out/fleet.txt"
if [ "$sweep_status" -ne 0 ]; then
  echo "tarne-sweep: a node's sweep failed (srun exit code $sweep_status)" >&2
  exit 1
fi
exit "$fleet_status"
