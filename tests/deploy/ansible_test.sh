#!/usr/bin/env bash
# deploy/ansible/sweep.yml against an inventory of three hosts that are all
# this machine (ansible_connection=local): alpha and beta sweep, gamma is
# given a set tarne_host refuses, so its sweep fails and writes no file.
# Checks that alpha's and beta's results are fetched, that the fleet's table
# lists them ok and gamma missing, that only the fleet's last task fails the
# play (after every fetch), that gamma's file from an earlier play is not
# taken for a result, that the installs ran one host at a time (apt may not
# wait for the package database's lock, so two at once would fail), and that
# no scratch file is left on the hosts. The package is removed again unless
# it was installed before.
#
#   tests/deploy/ansible_test.sh PACKAGE.deb [TARNE_HOST]
#
# TARNE_HOST (default build/native/tarne_host) runs the fleet on the controller.
set -euo pipefail
cd "$(dirname "$0")/../.."
deb=$(realpath "$1")
tool=$(realpath "${2:-build/native/tarne_host}")

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "ansible_test: $*" >&2; exit 1; }

remove=true
if dpkg-query -W -f='${Status}' tarne-mark 2>/dev/null | grep -q 'install ok installed'; then
  remove=false
fi

cat > "$scratch/inventory" <<'EOF'
alpha ansible_connection=local ansible_become=false
beta ansible_connection=local ansible_become=false
gamma ansible_connection=local ansible_become=false tarne_sets=no-such-set
EOF
mkdir -p "$scratch/hosts_tmp" "$scratch/results/gamma"
echo '{"stale": true}' > "$scratch/results/gamma/results.json"

export ANSIBLE_NOCOLOR=1 ANSIBLE_LOCAL_TEMP=$scratch/ansible_local ANSIBLE_REMOTE_TEMP=$scratch/ansible_remote
export ANSIBLE_PYTHON_INTERPRETER=/usr/bin/python3 ANSIBLE_ASYNC_DIR=$scratch/ansible_async
status=0
ansible-playbook -i "$scratch/inventory" deploy/ansible/sweep.yml \
  -e "tarne_deb=$deb" -e "tarne_results=$scratch/results" -e "tarne_fleet_tool=$tool" \
  -e tarne_sizes=4K -e tarne_seconds=1 -e tarne_repetitions=1 -e tarne_threshold=90 \
  -e "tarne_scratch_parent=$scratch/hosts_tmp" -e tarne_remove_package=$remove -e tarne_apt_lock_timeout=0 \
  -e tarne_install_throttle=1 -e tarne_poll=1 > "$scratch/play.txt" 2>&1 || status=$?
cat "$scratch/play.txt"

[ "$status" -ne 0 ] || fail "the play succeeded although gamma's sweep failed"
for host in alpha beta; do
  grep -q '"format": "tarne_host results"' "$scratch/results/$host/results.json" || fail "no result fetched from $host"
  grep -qE "^$host +ok " "$scratch/results/fleet.txt" || fail "fleet's table has no line '$host ok'"
  grep -qE "^$host +: ok=[0-9]+ +changed=[0-9]+ +unreachable=0 +failed=0 " "$scratch/play.txt" \
    || fail "a task failed on $host"
done
# Polled in the background: no connection held open for the whole sweep.
grep -qE '^ASYNC OK on alpha: jid=' "$scratch/play.txt" || fail "alpha's sweep was not run in the background and polled"
grep -qE '^gamma +missing ' "$scratch/results/fleet.txt" || fail "fleet's table does not list gamma missing"
grep -qE '^RAM SSE2 4K +MB/s +2 ' "$scratch/results/fleet.txt" || fail "fleet's table has no case over two machines"
grep -qE '^gamma +: ok=[0-9]+ +changed=[0-9]+ +unreachable=0 +failed=0 ' "$scratch/play.txt" \
  || fail "gamma's failed sweep failed its host instead of the fleet"
grep -qE '^localhost +: ok=[0-9]+ +changed=[0-9]+ +unreachable=0 +failed=1 ' "$scratch/play.txt" \
  || fail "the fleet's failure did not fail the play"
[ -z "$(ls -A "$scratch/hosts_tmp")" ] || fail "scratch left on the hosts: $(ls -A "$scratch/hosts_tmp")"
if [ "$remove" = true ] && dpkg-query -W -f='${Status}' tarne-mark 2>/dev/null | grep -q 'install ok installed'; then
  fail "tarne_remove_package=true left the package installed"
fi
echo "ansible_test: alpha's and beta's results fetched, gamma missing, the fleet's table made"
