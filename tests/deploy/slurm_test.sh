#!/usr/bin/env bash
# deploy/slurm/sweep.sbatch on a cluster of two nodes, n1 and n2, both this
# machine: munged, slurmctld and one slurmd per node, each started here in
# the foreground with its own configuration, state, socket and ports in a
# scratch folder, and ended by its PID when the test ends, however it ends.
# slurm.conf names deploy/slurm/tarne-healthcheck.sh as its
# HealthCheckProgram, which slurmd runs on idle nodes every 20 s, each
# slurmd in a mount namespace where its node's slurm.conf, reference and
# tarne_host lie where an admin puts them. First, with no reference, each
# check says so in slurmd's log with exit code 2 and drains nothing. Then
# both nodes' results, the fleet's table and its HTML report; a job where
# n2's module reports a tenth of its figures (the fleet names it slow and the
# job fails); one where n2's sweep fails: sbatch --wait must fail and the
# fleet must not take n2's file from an earlier job for a result; a job
# with TARNE_COPIES=all, whose sweeps must run one copy per CPU of their node
# (two each, bound by task/affinity). Then the health check: --no-drain
# prints the reason and drains nothing; n1's reference broken and n2's
# tarne_host gone, each said in slurmd's log with exit code 2, neither node
# drained; then slurmd's own check drains n2 against a reference it cannot
# meet, with its reason in sinfo -R, and leaves n1 idle against its own quick
# check; a later check n2 passes does not resume it. Last, that no daemon is
# left running and no port left bound.
#
#   tests/deploy/slurm_test.sh [TARNE_HOST]   (default build/native/tarne_host)
#
# TARNE_SLOW_NODE=n2 with TARNE_KEEP=FOLDER: instead of the checks, one
# sweep of TARNE_SIZES with a busy loop on the core that node's module is
# pinned to, the results kept in FOLDER (how the table in docs/fleet.md was measured).
set -euo pipefail
cd "$(dirname "$0")/../.."
tool=$(realpath "${1:-build/native/tarne_host}")

# slurmctld and slurmd drop supplementary groups at start and stop where
# they cannot: a user namespace that denies setgroups (as the test command's
# emulated i386 path on a machine that runs 32-bit code natively makes one)
# cannot run them.
if grep -qx deny /proc/self/setgroups 2>/dev/null; then
  echo "slurm_test: NOT RUN: this user namespace denies setgroups, which slurmctld and slurmd need"
  exit 0
fi

# Each slurmd runs in a mount namespace of its own (see below), which a
# container without CAP_SYS_ADMIN refuses.
if ! refused=$(unshare --mount true 2>&1); then
  echo "slurm_test: NOT RUN: a mount namespace for each slurmd is refused here: $refused"
  exit 0
fi

# True while a TCP socket listens on the port, as the kernel's tables say
# (state 0A is LISTEN; the local address ends in the port in hexadecimal).
listening_on() { # port
  local tables=(/proc/net/tcp)
  [ -e /proc/net/tcp6 ] && tables+=(/proc/net/tcp6)
  awk -v port="$(printf ':%04X' "$1")" 'FNR > 1 && $4 == "0A" && substr($2, length($2) - 4) == port { found = 1 }
    END { exit !found }' "${tables[@]}"
}

scratch=$(mktemp -d)
pids=()
ports=()
fail() { echo "slurm_test: $*" >&2; exit 1; }

# Ends the daemons in the reverse order of their start, by PID, then checks
# that none lives on and that none of their ports is still bound.
stop_cluster() {
  local status=$? i pid left=()
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill -TERM "${pids[i]}" 2>/dev/null || true; done
  # Up to 70 s each: a slurmd ends once a health check it runs has ended,
  # which Slurm allows 60 s.
  for pid in "${pids[@]}"; do
    for _ in $(seq 700); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$pid" 2>/dev/null; then kill -KILL "$pid" 2>/dev/null || true; left+=("$pid"); fi
    wait "$pid" 2>/dev/null || true
  done
  for pid in "${pids[@]}"; do
    if kill -0 "$pid" 2>/dev/null; then echo "slurm_test: daemon $pid still runs" >&2; status=1; fi
  done
  if [ ${#left[@]} -gt 0 ]; then echo "slurm_test: daemons ${left[*]} needed SIGKILL" >&2; status=1; fi
  for port in "${ports[@]}"; do
    if listening_on "$port"; then echo "slurm_test: port $port still bound" >&2; status=1; fi
  done
  rm -rf "$scratch"
  exit "$status"
}
trap stop_cluster EXIT

# Free ports for slurmctld and the two slurmds, chosen by the kernel.
read -r -a ports < <(python3 -c '
import socket
s = [socket.socket() for _ in range(3)]
for x in s: x.bind(("127.0.0.1", 0))
print(*[x.getsockname()[1] for x in s])')

mkdir -p "$scratch"/{munge,ctld,log,results} "$scratch"/spool/{n1,n2}
chmod 700 "$scratch/munge"
mungekey --create --keyfile="$scratch/munge/munge.key"
munged --foreground --force --socket="$scratch/munge/socket" --key-file="$scratch/munge/munge.key" \
  --pid-file="$scratch/munge/munged.pid" --log-file="$scratch/log/munged.log" \
  --seed-file="$scratch/munge/seed" >"$scratch/log/munged.out" 2>&1 &
pids+=($!)

host=$(hostname -s)
# Two CPUs a node where the machine has them (both nodes' are the same two
# of this machine): what a node's job sees is its node's CPUs, bound by
# task/affinity, under select/cons_tres as clusters run it. task/cgroup
# (cgroup/v2) cannot be had here: the test's namespaces share this
# machine's /sys/fs/cgroup, where memory and cpuset are cgroup v1
# hierarchies and the v2 one offers hugetlb alone (so does a cgroup2 mount
# of a namespace's own: a controller is in one hierarchy at a time), and
# memory's holds the machine's own group of this session, which a test must
# leave as it found it (docs/fleet.md says more).
node_cpus=1
[ "$(nproc)" -ge 2 ] && node_cpus=2
# Each node's slurmd, and so its health check, pinned to CPUs of its own
# where the machine has enough: the two nodes' quick checks run side by
# side, each with its node's CPUs, as on two machines. The last CPUs: other
# tests pin their module's copies from the first on.
read -r -a usable < <(python3 -c 'import os; print(*sorted(os.sched_getaffinity(0), reverse=True))')
declare -A cpus=([n1]=$(IFS=,; echo "${usable[*]:0:node_cpus}") [n2]=$(IFS=,; echo "${usable[*]:0:node_cpus}"))
if [ "${#usable[@]}" -ge $((2 * node_cpus)) ]; then cpus[n2]=$(IFS=,; echo "${usable[*]:node_cpus:node_cpus}"); fi
# slurmd runs the health-check script as admins configure it, every
# $interval s on an idle node: longer than a quick check on two CPUs takes
# (about 12 s), so that no two checks of a node overlap.
interval=20
export SLURM_CONF="$scratch/slurm.conf"
cat > "$SLURM_CONF" <<EOF
ClusterName=tarnetest
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=${ports[0]}
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$scratch/munge/socket
CredType=cred/munge
StateSaveLocation=$scratch/ctld
SlurmdSpoolDir=$scratch/spool/%n
SlurmctldPidFile=$scratch/ctld/slurmctld.pid
SlurmdPidFile=$scratch/spool/%n/slurmd.pid
SlurmctldLogFile=$scratch/log/slurmctld.log
SlurmdLogFile=$scratch/log/slurmd.%n.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/affinity
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
SchedulerType=sched/builtin
SelectType=select/cons_tres
MpiDefault=none
ReturnToService=2
HealthCheckProgram=$PWD/deploy/slurm/tarne-healthcheck.sh
HealthCheckInterval=$interval
HealthCheckNodeState=IDLE
SlurmdDebug=debug2
NodeName=n1 NodeHostname=$host NodeAddr=127.0.0.1 Port=${ports[1]} CPUs=$node_cpus State=UNKNOWN
NodeName=n2 NodeHostname=$host NodeAddr=127.0.0.1 Port=${ports[2]} CPUs=$node_cpus State=UNKNOWN
PartitionName=fleet Nodes=n1,n2 Default=YES MaxTime=10 State=UP
EOF
for _ in $(seq 100); do [ -S "$scratch/munge/socket" ] && break; sleep 0.1; done
slurmctld -D -i -f "$SLURM_CONF" >"$scratch/log/slurmctld.out" 2>&1 &
pids+=($!)
# Each slurmd in a mount namespace of its own (it and what it starts), in
# which this node has what an admin's node has, where the health-check
# script looks with no environment but SLURMD_NODENAME: /etc/slurm/slurm.conf
# (an overlay on /etc), its reference in /etc/tarne, and tarne_host where the
# playbook unpacks the tarball, /opt/tarne-mark/bin (/opt is the node's own
# folder there). The test changes the reference and the program in those
# folders as it goes; nothing outside these namespaces sees them.
for node in n1 n2; do
  mkdir -p "$scratch/node/$node"/{etc/slurm,etc/tarne,overlay_work,tarne,opt/tarne-mark/bin}
  ln -s "$SLURM_CONF" "$scratch/node/$node/etc/slurm/slurm.conf"
  ln -s "$tool" "$scratch/node/$node/opt/tarne-mark/bin/tarne_host"
  ln -s "$(dirname "$tool")/tarne_mark" "$scratch/node/$node/opt/tarne-mark/bin/tarne_mark"
  taskset -c "${cpus[$node]}" unshare --mount --propagation private sh -c '
    mount -t overlay overlay -o "lowerdir=/etc,upperdir=$1/etc,workdir=$1/overlay_work" /etc &&
    mount --bind "$1/tarne" /etc/tarne && mount --bind "$1/opt" /opt &&
    exec slurmd -D -N "$2" -f "$SLURM_CONF"' sh "$scratch/node/$node" "$node" >"$scratch/log/slurmd.$node.out" 2>&1 &
  pids+=($!)
done
# Up to a minute for both nodes to be idle, while every daemon lives.
idle=0
while [ "$SECONDS" -lt 60 ]; do
  for pid in "${pids[@]}"; do kill -0 "$pid" 2>/dev/null || break 2; done
  idle=$(timeout 10 sinfo -h -N -o '%N %t' 2>/dev/null | grep -c ' idle$' || true)
  [ "$idle" -eq 2 ] && break
  sleep 0.2
done
if [ "$idle" -ne 2 ]; then
  # slurmd needs a cgroup file system, which some containers do not mount:
  # the machine's reason, said in slurmd's own words, not the project's failure.
  no_cgroup=$(grep -h "No filesystem mounted on /sys/fs/cgroup" "$scratch"/log/slurmd.* 2>/dev/null | head -n 1 || true)
  if [ -n "$no_cgroup" ]; then
    echo "slurm_test: NOT RUN: slurmd could not start here: $no_cgroup"
    exit 0
  fi
  for log in "$scratch"/log/*; do echo "== $log" >&2; tail -n 5 "$log" >&2; done
  fail "the two nodes did not come up"
fi

# The output slurmd logged for the first health check it started on a node
# after line MARK of the node's log (the lines between its RPC's start and
# finish, the failure with its exit code and the script's output among
# them), once that check has ended; a check started before MARK may have
# seen the node's files as they were. Waits up to three minutes.
health_check_after() { # node mark
  local log=$scratch/log/slurmd.$1.log
  for _ in $(seq 900); do
    if awk -v mark="$2" 'NR > mark && /Start processing RPC: REQUEST_HEALTH_CHECK/ { on = 1; next }
        on && /Finish processing RPC: REQUEST_HEALTH_CHECK/ { ended = 1; exit }
        on { print } END { exit !ended }' "$log"; then
      return 0
    fi
    sleep 0.2
  done
  fail "no health check of $1 started after line $2 of its log and ended within three minutes"
}
log_lines() { wc -l < "$scratch/log/slurmd.$1.log"; }
# True when FILE, lines of slurmd's log, has a line that is TEXT after its time stamp.
logged() { sed 's/^\[[^]]*\] //' "$1" | grep -qxF -- "$2"; }
node_state() { sinfo -h -n "$1" -o %t; }

# No reference yet: slurmd's health check cannot be made on either node, says
# so in slurmd's log with exit code 2, and drains nothing.
for node in n1 n2; do
  health_check_after "$node" 0 > "$scratch/hc.$node"
  logged "$scratch/hc.$node" 'error: health_check failed: rc:2 output:tarne-healthcheck: cannot read the reference /etc/tarne/reference.json' || { cat "$scratch/hc.$node" >&2; fail "slurmd's log does not say that $node's check has no reference"; }
  [ "$(node_state "$node")" = idle ] || fail "$node is $(node_state "$node") after a health check that could not be made"
done

results=$scratch/results
export TARNE_TESTS=ram TARNE_SETS=sse2 TARNE_SIZES=${TARNE_SIZES:-4K} TARNE_SECONDS=1 TARNE_REPETITIONS=1

if [ -n "${TARNE_SLOW_NODE:-}" ]; then
  # Each node's module pinned to a core of its own, a busy loop beside the
  # slow node's at the module's own priority (-20, as root): that node's
  # module really gets about half its core.
  cat > "$scratch/slowed.sh" <<EOF
#!/usr/bin/env bash
core=0; [ "\$SLURMD_NODENAME" = "$TARNE_SLOW_NODE" ] && core=1
if [ "\$1" = run ] && [ "\$SLURMD_NODENAME" = "$TARNE_SLOW_NODE" ]; then
  nice -n -20 taskset -c \$core sh -c 'while :; do :; done' & busy=\$!
  trap 'kill \$busy' EXIT
  "$tool" "\$@" --core \$core
  exit
fi
if [ "\$1" = run ]; then exec "$tool" "\$@" --core \$core; fi
exec "$tool" "\$@"
EOF
  chmod +x "$scratch/slowed.sh"
  status=0
  TARNE_HOST=$scratch/slowed.sh sbatch --wait -N 2 -o "$scratch/slowed.out" deploy/slurm/sweep.sbatch "$results" \
    || status=$?
  cat "$scratch/slowed.out"
  mkdir -p "$TARNE_KEEP"
  cp "$results"/* "$TARNE_KEEP/"
  echo "slurm_test: sbatch --wait exit code $status with $TARNE_SLOW_NODE slowed"
  exit 0
fi

# Two nodes, both sweeps good. The threshold is wide: two nodes sharing
# this machine's cores for a second differ by more than fleet's 10 %.
TARNE_HOST=$tool TARNE_THRESHOLD=90 sbatch --wait -N 2 -o "$scratch/good.out" deploy/slurm/sweep.sbatch "$results" \
  || { cat "$scratch/good.out" >&2; fail "sbatch --wait failed with both nodes' sweeps good"; }
cat "$scratch/good.out"
for node in n1 n2; do
  grep -q '"format": "tarne_host results"' "$results/$node.json" || fail "no result file from $node"
  grep -qE "^$node +ok " "$results/fleet.txt" || fail "fleet's table has no line '$node ok'"
done
grep -qE '^RAM SSE2 4K +MB/s +2 ' "$results/fleet.txt" || fail "fleet's table has no case over two machines"
for node in n1 n2; do
  grep -qF "<td>$node</td>" "$results/fleet.html" || fail "the fleet's report does not name $node"
done

# n2's module reports a tenth of what it measured (a stand-in that rewrites
# its report's AV lines): the fleet names n2 slow at its own threshold, and
# the job fails although both sweeps succeeded.
cat > "$scratch/tenth.sh" <<EOF
#!/bin/sh
report=; previous=
for word in "\$@"; do [ "\$previous" = F ] && report=\$word; previous=\$word; done
status=0
"$(dirname "$tool")/tarne_mark" "\$@" || status=\$?
if [ -f "\$report" ]; then
  awk -F= '/^AV=/ { printf "AV=%d\\n", \$2 / 10; next } { print }' "\$report" > "\$report.tenth"
  mv "\$report.tenth" "\$report"
fi
exit \$status
EOF
cat > "$scratch/slow.sh" <<EOF
#!/usr/bin/env bash
if [ "\$1" = run ] && [ "\$SLURMD_NODENAME" = n2 ]; then exec "$tool" "\$@" --module "$scratch/tenth.sh"; fi
exec "$tool" "\$@"
EOF
chmod +x "$scratch/tenth.sh" "$scratch/slow.sh"
status=0
TARNE_HOST=$scratch/slow.sh sbatch --wait -N 2 -o "$scratch/slow.out" deploy/slurm/sweep.sbatch "$results" || status=$?
cat "$scratch/slow.out"
[ "$status" -ne 0 ] || fail "sbatch --wait returned 0 although the fleet names n2 slow"
grep -qE '^n1 +ok ' "$results/fleet.txt" || fail "n1 not ok in the fleet's table of the job with n2 slow"
grep -qE '^n2 +slow ' "$results/fleet.txt" || fail "n2 not slow in the fleet's table of the job with n2 slow"

# n2's sweep fails (an option tarne_host refuses, so it writes no file):
# the job fails, n1's result is still made, and n2's file from the job
# above is not taken for this job's.
cat > "$scratch/failing.sh" <<EOF
#!/usr/bin/env bash
if [ "\$1" = run ] && [ "\$SLURMD_NODENAME" = n2 ]; then exec "$tool" "\$@" --no-such-option; fi
exec "$tool" "\$@"
EOF
chmod +x "$scratch/failing.sh"
status=0
TARNE_HOST=$scratch/failing.sh TARNE_THRESHOLD=90 sbatch --wait -N 2 -o "$scratch/failing.out" \
  deploy/slurm/sweep.sbatch "$results" || status=$?
cat "$scratch/failing.out"
[ "$status" -ne 0 ] || fail "sbatch --wait returned 0 although n2's sweep failed"
grep -qE '^n1 +ok ' "$results/fleet.txt" || fail "n1 not ok in the fleet's table of the failing job"
grep -qE '^n2 +missing ' "$results/fleet.txt" || fail "n2 not missing in the fleet's table of the failing job"
grep -qF '<tr class="machine state-missing" data-machine="n2">' "$results/fleet.html" \
  || fail "the fleet's report of the failing job does not show n2 missing"

# TARNE_COPIES=all: each node's sweep runs one copy per CPU of its node,
# and each line of its output in the job's is labelled with the node.
TARNE_HOST=$tool TARNE_THRESHOLD=90 TARNE_COPIES=all sbatch --wait -N 2 -o "$scratch/all.out" \
  deploy/slurm/sweep.sbatch "$results" || { cat "$scratch/all.out" >&2; fail "sbatch --wait failed with TARNE_COPIES=all"; }
cat "$scratch/all.out"
for node in n1 n2; do
  copies=$(python3 -c 'import json, sys; print(*json.load(open(sys.argv[1]))["copies"])' "$results/$node.json")
  [ "$copies" = "$node_cpus" ] || fail "$node's sweep with TARNE_COPIES=all ran $copies copies, not its $node_cpus CPUs"
  grep -qE "^$node: RAM SSE2 4K +x$node_cpus " "$scratch/all.out" || fail "no line of $node's table labelled '$node: '"
done

# The health check as slurmd runs it. References from a quick check on n1's
# CPUs, which the machine's load may slow or speed by a factor of two or
# more by the time slurmd's check runs: a wide one, which any figure from
# none to four times the quick check's meets (twice its value, a band of
# 100 %), and one of ten times them with a band of 60 %, which a node fails
# honestly unless it is four times as fast.
(cd "$scratch" && taskset -c "${cpus[n1]}" "$tool" run --quick --json own.json >/dev/null 2>&1) \
  || fail "the quick check failed on this machine"
"$tool" reference "$scratch/own.json" --floor 100 -o "$scratch/own-reference.json" >/dev/null
python3 - "$scratch/own-reference.json" "$scratch/wide.json" "$scratch/tenfold.json" <<'EOF2'
import json, sys
for path, factor, band in (sys.argv[2], 2, 100), (sys.argv[3], 10, 60):
    reference = json.load(open(sys.argv[1]))
    for kind in reference["kinds"]:
        for case in kind["cases"]:
            case["value"] *= factor
            case["bandPercent"] = band
    json.dump(reference, open(path, "w"))
EOF2
copies_word=; [ "$node_cpus" -gt 1 ] && copies_word=" x$node_cpus"

# With --no-drain (a framework that marks nodes itself) a failing node gets
# its reason on standard output and exit code 1, and is left as it is. In
# slurmd's environment, with slurm.conf named, so that a drain would work.
status=0
out=$(env -i SLURMD_NODENAME=n1 SLURM_CONF="$SLURM_CONF" TARNE_HOST="$tool" TARNE_REFERENCE="$scratch/tenfold.json" \
  taskset -c "${cpus[n1]}" deploy/slurm/tarne-healthcheck.sh --no-drain 2>"$scratch/no-drain.err") || status=$?
[ "$status" -eq 1 ] || fail "the health check with --no-drain against ten times this machine's figures exited with $status, not 1"
grep -qxE "tarne: CPU SSE2$copies_word [4-9][0-9] % below reference" <<<"$out" \
  || fail "the health check with --no-drain printed '$out', not the first failing case"
[ "$(node_state n1)" = idle ] || fail "n1 is $(node_state n1) after a health check with --no-drain"

# Checks that cannot be made: n1's reference broken, n2's tarne_host gone.
# Each says why in slurmd's log, with exit code 2, and neither node is drained.
declare -A mark=([n1]=$(log_lines n1) [n2]=$(log_lines n2))
echo '{"format": "tarne_host reference", "kinds": [' > "$scratch/node/n1/tarne/reference.json"
cp "$scratch/wide.json" "$scratch/node/n2/tarne/reference.json"
rm "$scratch/node/n2/opt/tarne-mark/bin/tarne_host"
health_check_after n1 "${mark[n1]}" > "$scratch/hc.n1"
logged "$scratch/hc.n1" 'error: health_check failed: rc:2 output:tarne-healthcheck: tarne_host check could not judge the node (exit code 2):' || { cat "$scratch/hc.n1" >&2; fail "slurmd's log does not say that n1's reference is broken"; }
grep -q "^tarne_host: .*/etc/tarne/reference.json" "$scratch/hc.n1" \
  || { cat "$scratch/hc.n1" >&2; fail "slurmd's log does not name n1's broken reference"; }
health_check_after n2 "${mark[n2]}" > "$scratch/hc.n2"
logged "$scratch/hc.n2" 'error: health_check failed: rc:2 output:tarne-healthcheck: cannot find tarne_host (tried the PATH and /opt/tarne-mark/bin; TARNE_HOST names it)' \
  || { cat "$scratch/hc.n2" >&2; fail "slurmd's log does not say that n2 has no tarne_host"; }
for node in n1 n2; do
  [ "$(node_state "$node")" = idle ] || fail "$node is $(node_state "$node") after a health check that could not be made"
done

# n1 within its reference, n2 held to ten times its figures, tarne_host back:
# slurmd's own check drains n2 with the first failing case as its reason, and
# leaves n1 idle.
mark=([n1]=$(log_lines n1) [n2]=$(log_lines n2))
cp "$scratch/wide.json" "$scratch/node/n1/tarne/reference.json"
cp "$scratch/tenfold.json" "$scratch/node/n2/tarne/reference.json"
ln -s "$tool" "$scratch/node/n2/opt/tarne-mark/bin/tarne_host"
started=$(date +%s.%N)
health_check_after n2 "${mark[n2]}" > "$scratch/hc.n2"
drained=$(date +%s.%N)
grep -qE "error: health_check failed: rc:1 output:tarne-healthcheck: n2 drained: tarne: CPU SSE2$copies_word " "$scratch/hc.n2" \
  || { cat "$scratch/hc.n2" >&2; fail "slurmd's log does not say that its health check drained n2"; }
[[ $(node_state n2) == drain* ]] || fail "n2 is $(node_state n2), not drained, after failing its health check"
reasons=$(sinfo -R -h -o '%N: %E')
echo "$reasons"
grep -qxE "n2: tarne: CPU SSE2$copies_word [4-9][0-9] % below reference" <<<"$reasons" \
  || fail "sinfo -R does not give n2's reason as the first failing case, 40 to 99 % below"
# awk, not bc, which a fresh Debian root lacks (the figure came out empty there).
echo "slurm_test: n2 drained by slurmd's health check $(awk -v from="$started" -v to="$drained" 'BEGIN { printf "%.1f", to - from }') s after its reference was put in place"
health_check_after n1 "${mark[n1]}" > "$scratch/hc.n1"
if grep -q 'health_check failed' "$scratch/hc.n1"; then cat "$scratch/hc.n1" >&2; fail "n1's health check failed against its own reference"; fi
[ "$(node_state n1)" = idle ] || fail "n1 is $(node_state n1) after a health check it passed"

# n2 healthy again: the check resumes no node.
SLURMD_NODENAME=n2 TARNE_HOST=$tool taskset -c "${cpus[n2]}" deploy/slurm/tarne-healthcheck.sh "$scratch/wide.json" \
  || fail "the health check failed n2 against the wide reference"
[[ $(node_state n2) == drain* ]] || fail "n2 is $(node_state n2) after a passed health check: the check resumed it"
[ "$(node_state n1)" = idle ] || fail "n1 is $(node_state n1), drained for n2's failure"
echo "slurm_test: both nodes' results, the fleet's table, a failing node failing the job, every CPU of a node, and a node drained by slurmd's health check, none by a check that could not be made"
