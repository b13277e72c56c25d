# shellcheck shell=bash
# The Wine session the win32 tests share: one persistent wineserver whose
# process id is kept in a file, and every Wine program run watched so that it
# ends within seconds of the server's death. Sourced by boot.sh, run.sh and
# the test command. Exit codes, files and environment: README.md here.

# The exit codes of the Wine scripts, named once (README.md says who returns
# and who reads each).
# shellcheck disable=SC2034  # each script that sources this file uses some of them
WINE_EXIT_NO_32BIT_PROGRAM=3  # boot.sh: Wine cannot start a 32-bit program here
WINE_EXIT_LOCKED=4            # lock_prefix: another process held the prefix's lock for WINE_LOCK_SECONDS
# shellcheck disable=SC2034
WINE_EXIT_CRASHED_TWICE=125   # run.sh: the program crashed the emulator twice
WINE_EXIT_SERVER_DIED=250     # run_watched: the session's server died first
WINE_EXIT_STALLED=251         # run_watched: the session stood still, or qemu crashed and it stood still

# Seconds the session's Wine processes may use no processor time while
# nothing is written to the prefix before a watched command counts as stalled.
WINE_STALL_SECONDS=${WINE_STALL_SECONDS:-180}

# Seconds lock_prefix waits for the prefix's lock: a test command holds it
# for its whole run (about 4 minutes where 32-bit code runs natively).
WINE_LOCK_SECONDS=${WINE_LOCK_SECONDS:-600}

export WINEPREFIX=${WINEPREFIX:-$HOME/.wine}

server_pid_file() { echo "$WINEPREFIX.server-pid"; }

# The prefix's lock, held on fd 9 by whoever uses the prefix: the test command
# for its whole run (two runs that share a prefix would end each other's
# sessions), boot.sh while it checks or builds it. run.sh holds
# "$(server_pid_file).lock" on fd 8 while it starts a session. Every Wine
# program is started with fds 8 and 9 closed (start_session, run_watched):
# Wine's server and services outlive the program that started them, and
# would hold the lock for as long as they live, outside any run.
prefix_lock_file() { echo "$WINEPREFIX.lock"; }

# Takes the prefix's lock on fd 9, opened here unless fd 9 is already open on
# it (a lock the caller holds is then this process's too). Waits at most
# WINE_LOCK_SECONDS, naming at once who holds it; then returns
# WINE_EXIT_LOCKED, having said on standard error what to do.
lock_prefix() {
  local file
  file=$(prefix_lock_file)
  if [ "$(readlink "/proc/$BASHPID/fd/9" 2>/dev/null)" != "$(realpath -m "$file")" ]; then
    exec 9>"$file"
  fi
  flock -n 9 && return 0
  echo "wine-lock: waiting up to $WINE_LOCK_SECONDS s for $file, held by $(lock_holders)" >&2
  flock -w "$WINE_LOCK_SECONDS" 9 && return 0
  echo "wine-lock: $file still held after $WINE_LOCK_SECONDS s by $(lock_holders). A Wine session" \
    "left running in this prefix (a run by hand, an earlier run that was killed) ends with" \
    "\"WINEPREFIX=$WINEPREFIX wineserver -k\"; another test command using it: let it end, or give" \
    "this one a cache of its own (XDG_CACHE_HOME=DIR)" >&2
  return "$WINE_EXIT_LOCKED"
}

# The processes outside the caller's session that have the prefix's lock
# open, as "PID N (NAME)": the caller's own (the test command's processes
# inherit its lock) are in its session, Wine's never are.
lock_holders() {
  local file own link pid stat fields found=''
  file=$(realpath -m "$(prefix_lock_file)")
  read -r stat < "/proc/$$/stat"
  IFS=' ' read -r -a fields <<< "${stat##*) }"
  own=${fields[3]}
  for link in /proc/[0-9]*/fd/*; do
    [ "$(readlink "$link" 2>/dev/null)" = "$file" ] || continue
    pid=${link#/proc/}; pid=${pid%%/*}
    read -r stat 2>/dev/null < "/proc/$pid/stat" || continue
    IFS=' ' read -r -a fields <<< "${stat##*) }"
    [ "${fields[3]}" != "$own" ] || continue
    case $found in *"PID $pid ("*) continue ;; esac
    found+="${found:+, }PID $pid ($(cat "/proc/$pid/comm" 2>/dev/null))"
  done
  echo "${found:-a process this run cannot see (outside its process namespace; fuser -v $file there names it)}"
}

# True once the process listens on a Unix socket (the kernel's list marks
# listening sockets with the flags 00010000).
listening() { # pid
  local link inode
  for link in /proc/"$1"/fd/*; do
    inode=$(readlink "$link" 2>/dev/null) || continue
    case $inode in socket:\[*\]) ;; *) continue ;; esac
    inode=${inode#socket:[}
    inode=${inode%]}
    if awk -v inode="$inode" '$4 == "00010000" && $7 == inode { found = 1 } END { exit !found }' \
      /proc/net/unix; then
      return 0
    fi
  done
  return 1
}

# True while the process lives (a zombie counts as dead).
process_alive() { # pid
  local state
  state=$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null) || return 1
  [ -n "$state" ] && [ "$state" != Z ]
}

session_alive() {
  local pid
  pid=$(cat "$(server_pid_file)" 2>/dev/null) || return 1
  [ -n "$pid" ] && process_alive "$pid"
}

# Starts a new persistent server in the foreground of a background job, so
# that its own process id is known, and waits until it accepts clients.
# linger: seconds it stays after its last client, or "" for ever.
start_session() { # [linger]
  local pid _
  wineserver -f "-p${1:-}" </dev/null >/dev/null 2>&1 8>&- 9>&- &
  pid=$!
  echo "$pid" > "$(server_pid_file)"
  # A client started before the server listens would start a server of its
  # own (and a dead server leaves its socket file behind).
  for _ in $(seq 600); do
    if ! process_alive "$pid"; then return 1; fi
    if listening "$pid"; then return 0; fi
    sleep 0.1
  done
  return 1
}

end_session() {
  local pid
  pid=$(cat "$(server_pid_file)" 2>/dev/null) || true
  wineserver -k >/dev/null 2>&1 || true
  if [ -n "$pid" ] && process_alive "$pid"; then kill -KILL "$pid" 2>/dev/null || true; fi
  rm -f "$(server_pid_file)"
}

# The processor time, in clock ticks, used so far by the session's Wine
# processes: the server, and every process whose environment names this
# prefix outside the caller's own session. Each watched command has a session
# of its own, which Wine's processes keep when their parent ends; the test
# command, ctest and these scripts stay in the caller's.
wine_ticks() {
  local own stat fields variables total=0 server process IFS=$'\n'
  server=$(cat "$(server_pid_file)" 2>/dev/null) || server=
  read -r stat < "/proc/$$/stat"
  IFS=' ' read -r -a fields <<< "${stat##*) }"
  own=${fields[3]}
  for process in /proc/[0-9]*; do
    read -r stat 2>/dev/null < "$process/stat" || continue
    # The fields after the command's name, which may hold blanks: the session is the 4th, utime and stime the 12th and 13th.
    IFS=' ' read -r -a fields <<< "${stat##*) }"
    if [ "${process#/proc/}" != "$server" ]; then
      [ "${fields[3]}" != "$own" ] || continue
      mapfile -d '' -t variables 2>/dev/null < "$process/environ" || continue
      [[ $'\n'"${variables[*]}"$'\n' == *$'\n'"WINEPREFIX=$WINEPREFIX"$'\n'* ]] || continue
    fi
    total=$((total + fields[11] + fields[12]))
  done
  echo "$total"
}

# Kills a watched command's process group and reaps it.
end_watched() { # pid
  kill -KILL -- "-$1" 2>/dev/null || kill -KILL "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}

# Runs a command in a process group of its own while the session lives and
# moves. Returns its exit code; WINE_EXIT_SERVER_DIED when the server died
# first; WINE_EXIT_STALLED when the session's Wine processes used no
# processor time and nothing was written to the prefix for
# WINE_STALL_SECONDS, or sooner when qemu's "uncaught target signal" came on
# the command's standard error (a file) and then a second passed with neither.
# Either way the command's whole group is killed, Wine clients waiting on a
# dead pipe or a crashed process included.
run_watched() { # command...
  local pid status errors from=0 marker ticks seen='' still_since=$SECONDS why=''
  # Where the command's standard error ends before it starts: one measured
  # after the start missed a message written at once by a command that ran
  # before this shell did (seen on a machine with two busy loops per core).
  errors=$(readlink "/proc/$BASHPID/fd/2" 2>/dev/null) || errors=
  if [ -f "$errors" ]; then from=$(stat -c %s "$errors"); else errors=; fi
  setsid "$@" 8>&- 9>&- &
  pid=$!
  # Its time is that of the last progress seen; it lives outside the prefix.
  marker=$(mktemp)
  while process_alive "$pid"; do
    if ! session_alive; then
      end_watched "$pid"; rm -f "$marker"
      return "$WINE_EXIT_SERVER_DIED"
    fi
    ticks=$(wine_ticks)
    if [ "$ticks" != "$seen" ] || [ -n "$(find "$WINEPREFIX" -newer "$marker" -print -quit 2>/dev/null)" ]; then
      seen=$ticks still_since=$SECONDS
      touch "$marker"
    elif [ $((SECONDS - still_since)) -ge "$WINE_STALL_SECONDS" ]; then
      why="no Wine process used the processor and nothing was written to the prefix for $WINE_STALL_SECONDS s"
    elif [ -n "$errors" ] && tail -c "+$((from + 1))" "$errors" | grep -q '^qemu: uncaught target signal'; then
      why="qemu reported an uncaught target signal and the session then stood still"
    fi
    if [ -n "$why" ]; then
      echo "wine-watch: $why: ending $*" >&2
      end_watched "$pid"; rm -f "$marker"
      return "$WINE_EXIT_STALLED"
    fi
    sleep 1
  done
  rm -f "$marker"
  status=0
  wait "$pid" || status=$?
  return "$status"
}
