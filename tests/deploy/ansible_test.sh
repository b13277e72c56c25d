#!/usr/bin/env bash
# deploy/ansible/sweep.yml against an inventory of three hosts that are all
# this machine (ansible_connection=local): alpha and beta sweep, gamma is
# given a set tarne_host refuses, so its sweep fails and writes no file.
# Checks that alpha's and beta's results are fetched, that the fleet's table
# lists them ok and gamma missing, that only the fleet's last task fails the
# play (after every fetch), that gamma's file from an earlier play is not
# taken for a result, that the installs ran one host at a time as
# tarne_install_throttle=1 asks (apt may not wait for the package database's
# lock, so two at once would fail), that the sweeps ran in the background and
# polled, that the fleet's HTML report beside its table names every host,
# and that no scratch file is left on the hosts. The package is removed again unless
# it was installed before.
#
# Then deploy/ansible/check.yml against two hosts, alpha and beta, that get
# the tarball (unpacked each into a folder of its own, with no tarne_deb
# given, so no host can take the .deb): alpha because tarne_package says so,
# beta because its facts say it has no apt (its Python, and so every task
# of it, runs in a mount namespace whose /usr/bin has no apt-get and whose
# /etc names another system). They are checked against a reference
# made with tarne_host reference from alpha's result above, with a band of
# 50 %. beta fails honestly: it is checked as another kind (tarne_kind), whose
# reference is alpha's with every value four times as high, a band beta's
# real figure cannot meet. Checks that the play fails naming beta alone, with
# why, that each host's findings are kept, that the hosts' report beside
# check.txt names both, that the sweeps ran the tarball's
# tarne_host (its module beside it), and that the folders are removed.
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
# The fleet's report beside its table: every machine in it, gamma missing.
for host in alpha beta; do
  grep -qF "<td>$host</td>" "$scratch/results/fleet.html" || fail "the fleet's report does not name $host"
done
grep -qF '<tr class="machine state-missing" data-machine="gamma">' "$scratch/results/fleet.html" \
  || fail "the fleet's report does not show gamma missing"
grep -qE '^gamma +: ok=[0-9]+ +changed=[0-9]+ +unreachable=0 +failed=0 ' "$scratch/play.txt" \
  || fail "gamma's failed sweep failed its host instead of the fleet"
grep -qE '^localhost +: ok=[0-9]+ +changed=[0-9]+ +unreachable=0 +failed=1 ' "$scratch/play.txt" \
  || fail "the fleet's failure did not fail the play"
[ -z "$(ls -A "$scratch/hosts_tmp")" ] || fail "scratch left on the hosts: $(ls -A "$scratch/hosts_tmp")"
if [ "$remove" = true ] && dpkg-query -W -f='${Status}' tarne-mark 2>/dev/null | grep -q 'install ok installed'; then
  fail "tarne_remove_package=true left the package installed"
fi

"$tool" reference --floor 50 "$scratch/results/alpha/results.json" -o "$scratch/reference.json"
"$tool" reference --floor 50 --kind 'scaled up' "$scratch/results/alpha/results.json" -o "$scratch/scaled.json"
python3 - "$scratch/reference.json" "$scratch/scaled.json" <<'PY'
import json, sys
reference, scaled = (json.load(open(path)) for path in sys.argv[1:])
for case in scaled["kinds"][0]["cases"]:
    case["value"] *= 4
reference["kinds"] += scaled["kinds"]
json.dump(reference, open(sys.argv[1], "w"))
PY
tarball=$(dirname "$deb")/$(basename "$deb" | sed 's/^tarne-mark_\([0-9.]*\)_amd64\.deb$/tarne-mark-\1-linux-x86_64.tar.gz/')
# A host without apt: overlays that hide /usr/bin/apt-get and
# /etc/debian_version (whiteouts, character devices 0:0) and give /etc an
# os-release of another system, so that Ansible's pkg_mgr fact finds no
# package manager it knows. A container without CAP_SYS_ADMIN refuses the
# namespace: there beta is given the tarball by tarne_package, as alpha is,
# and the test says so.
nopkg=$scratch/nopkg
beta_package="ansible_python_interpreter=$nopkg/python3"
if refused=$(unshare --mount true 2>&1); then
  mkdir -p "$nopkg"/{bin,bin_work,etc,etc_work}
  mknod "$nopkg/bin/apt-get" c 0 0
  mknod "$nopkg/etc/debian_version" c 0 0
  printf 'NAME="Nopkg Linux"\nID=nopkg\nVERSION_ID=1\n' > "$nopkg/etc/os-release"
  cat > "$nopkg/python3" <<EOF
#!/bin/sh
exec unshare --mount --propagation private sh -c '
  mount -t overlay overlay -o lowerdir=/usr/bin,upperdir=$nopkg/bin,workdir=$nopkg/bin_work /usr/bin &&
  mount -t overlay overlay -o lowerdir=/etc,upperdir=$nopkg/etc,workdir=$nopkg/etc_work /etc &&
  exec /usr/bin/python3 "\$@"' sh "\$@"
EOF
  chmod +x "$nopkg/python3"
  [ "$("$nopkg/python3" -c 'import os; print(os.path.exists("/usr/bin/apt-get"))')" = False ] \
    || fail "the host without apt still has /usr/bin/apt-get"
else
  echo "ansible_test: NOT RUN: the tarball chosen by a host's facts (a mount namespace is refused here: $refused)"
  beta_package=tarne_package=tarball
fi
cat > "$scratch/check_inventory" <<EOF
alpha ansible_connection=local ansible_become=false tarne_package=tarball tarne_prefix=$scratch/alpha_prefix
beta ansible_connection=local ansible_become=false $beta_package tarne_prefix=$scratch/beta_prefix tarne_kind='scaled up'
EOF
status=0
ansible-playbook -i "$scratch/check_inventory" deploy/ansible/check.yml \
  -e "tarne_tarball=$tarball" -e "tarne_reference=$scratch/reference.json" -e "tarne_results=$scratch/checks" \
  -e "tarne_check_tool=$tool" -e "tarne_run_options='--tests ram --sets sse2 --sizes 4K -T 1 -r 1'" \
  -e "tarne_scratch_parent=$scratch/hosts_tmp" -e tarne_remove_package=true -e tarne_poll=1 \
  > "$scratch/check_play.txt" 2>&1 || status=$?
cat "$scratch/check_play.txt"

[ "$status" -ne 0 ] || fail "the check play succeeded although beta is outside its reference"
grep -qF "Outside the reference: beta (unhealthy: RAM SSE2 4K below (" "$scratch/check_play.txt" \
  || fail "the check play did not name beta outside the reference"
if grep -q "Outside the reference: .*alpha" "$scratch/check_play.txt"; then
  fail "the check play named alpha outside the reference"
fi
grep -qE '^localhost +: ok=[0-9]+ +changed=[0-9]+ +unreachable=0 +failed=1 ' "$scratch/check_play.txt" \
  || fail "beta outside the reference did not fail the play"
grep -q '"state": "healthy"' "$scratch/checks/findings/alpha.json" || fail "alpha's findings are not kept as healthy"
grep -q '"state": "unhealthy"' "$scratch/checks/findings/beta.json" || fail "beta's findings are not kept as unhealthy"
grep -qE '^beta +unhealthy ' "$scratch/checks/check.txt" || fail "check.txt has no line 'beta unhealthy'"
for host in alpha beta; do
  grep -qF "<td>$host</td>" "$scratch/checks/fleet.html" || fail "the check's report beside check.txt does not name $host"
done
for host in alpha beta; do
  grep -qE "^$host +: ok=[0-9]+ +changed=[0-9]+ +unreachable=0 +failed=0 " "$scratch/check_play.txt" \
    || fail "a task failed on $host in the check play"
  grep -qF "\"path\": \"$scratch/${host}_prefix/bin/tarne_mark\"" "$scratch/checks/results/$host.json" \
    || fail "$host's sweep did not run the module unpacked from the tarball"
  [ ! -e "$scratch/${host}_prefix" ] || fail "tarne_remove_package=true left $host's tarball folder"
done
[ -z "$(ls -A "$scratch/hosts_tmp")" ] || fail "scratch left on the hosts: $(ls -A "$scratch/hosts_tmp")"
echo "ansible_test: alpha's and beta's results fetched, gamma missing, the fleet's table made; the check names beta"
