#!/usr/bin/env bash
# A node health check: tarne_host's quick check (run --quick, about 20 s) on
# this node, held to the reference of its kind (tarne_host check), and on a
# failure the node drained with a reason a person can read:
#
#   tarne: RAM SSE2 256M x2 18 % below reference
#
# (the first failing case, how far from the reference's value). It resumes
# nothing: a drained node stays drained until a person resumes it.
#
#   tarne-healthcheck.sh [--no-drain] [REFERENCE.json]
#
# As Slurm's HealthCheckProgram it gets no arguments and an environment of
# SLURMD_NODENAME alone (no PATH: bash's own default stands in), as root. So
# the reference is TARNE_REFERENCE or else /etc/tarne/reference.json; the
# node SLURMD_NODENAME or else the short host name; the program TARNE_HOST,
# or else tarne_host on the PATH (the .deb's /usr/bin, cmake --install's
# /usr/local/bin), or else /opt/tarne-mark/bin/tarne_host (where the
# playbook unpacks the tarball); scontrol reads /etc/slurm/slurm.conf, or
# SLURM_CONF. Where any of them lies elsewhere, make HealthCheckProgram a
# two-line wrapper that sets them and runs this script. With --no-drain, for
# a node health check framework that marks nodes itself, the reason is
# printed on standard output and nothing is changed. Needs python3 to read
# the check's JSON.
#
# Exit code 0 healthy; 1 unhealthy (drained, unless --no-drain); 2 when the
# check itself could not be made (no program, no reference or a broken one,
# a quick check that could not start): said on standard error, which slurmd
# writes to its log with the exit code, and the node left as it is, since
# that is the check's own fault, not the node's.
set -uo pipefail

drain=1
if [ "${1:-}" = --no-drain ]; then drain=0; shift; fi
reference=${1:-${TARNE_REFERENCE:-/etc/tarne/reference.json}}
node=${SLURMD_NODENAME:-$(hostname -s)}
say() { echo "tarne-healthcheck: $*" >&2; }

tool=${TARNE_HOST:-$(command -v tarne_host || echo /opt/tarne-mark/bin/tarne_host)}
if [ ! -x "$(command -v "$tool")" ]; then
  say "cannot find tarne_host (tried ${TARNE_HOST:-the PATH and /opt/tarne-mark/bin}; TARNE_HOST names it)"
  exit 2
fi
if [ ! -r "$reference" ]; then say "cannot read the reference $reference"; exit 2; fi
scratch=$(mktemp -d) || exit 2
trap 'rm -rf "$scratch"' EXIT

run_status=0
(cd "$scratch" && "$tool" run --quick --json quick.json >quick.txt 2>quick.err) || run_status=$?
# 1: a run failed, which the check names for the node; anything else but 0
# means no sweep was made.
if [ "$run_status" -ne 0 ] && [ "$run_status" -ne 1 ]; then
  say "the quick check could not run (exit code $run_status):"; tail -n 3 "$scratch/quick.err" >&2
  exit 2
fi
check_status=0
"$tool" check --reference "$reference" "$scratch/quick.json" --json "$scratch/check.json" >"$scratch/check.txt" \
  2>"$scratch/check.err" || check_status=$?
if [ "$check_status" -eq 0 ]; then exit 0; fi
if [ "$check_status" -ne 1 ]; then
  say "tarne_host check could not judge the node (exit code $check_status):"; cat "$scratch/check.err" >&2
  exit 2
fi

# The first case outside its band, or the machine's state and why, in words
# short enough for sinfo -R.
reason=$(python3 - "$scratch/check.json" <<'EOF'
import json, sys
machine = json.load(open(sys.argv[1]))["machines"][0]

def name(case):
    words = [case["test"], case["set"]]
    kb = case.get("sizeKb")
    if kb:
        words.append("%dG" % (kb >> 20) if kb >= 1 << 20 else "%dM" % (kb >> 10) if kb >= 1 << 10 else "%dK" % kb)
    if case.get("copies", 1) > 1:
        words.append("x%d" % case["copies"])
    return " ".join(words)

for case in machine.get("cases", []):
    if case["verdict"] == "below":
        print("tarne: %s %.0f %% below reference" % (name(case), (1 - case["ratio"]) * 100))
        break
    if case["verdict"] == "above":
        print("tarne: %s %.0f %% above reference" % (name(case), (case["ratio"] - 1) * 100))
        break
    if case["verdict"] == "missing":
        print("tarne: %s missing from the quick check" % name(case))
        break
else:
    print(("tarne: %s: %s" % (machine["state"], machine.get("why", "")))[:100])
EOF
) || { say "cannot read the check's findings"; exit 2; }

if [ "$drain" -eq 0 ]; then echo "$reason"; exit 1; fi
if ! scontrol update nodename="$node" state=drain reason="$reason"; then
  say "$node is unhealthy ($reason) but could not be drained"
  exit 1
fi
say "$node drained: $reason"
exit 1
