# shellcheck shell=bash
# The Wine session the win32 tests share: one persistent wineserver whose
# process id is kept in a file, and every Wine program run watched so that it
# ends within seconds of the server's death. Sourced by boot.sh, run.sh and
# the test command. Exit codes, files and environment: README.md here.

# The exit codes of the Wine scripts, named once (README.md says who returns
# and who reads each).
# shellcheck disable=SC2034  # each script that sources this file uses some of them
WINE_EXIT_NO_32BIT_PROGRAM=3  # boot.sh: Wine cannot start a 32-bit program here
# shellcheck disable=SC2034
WINE_EXIT_CRASHED_TWICE=125   # run.sh: the program crashed the emulator twice
WINE_EXIT_SERVER_DIED=250     # run_watched: the session's server died first

export WINEPREFIX=${WINEPREFIX:-$HOME/.wine}

server_pid_file() { echo "$WINEPREFIX.server-pid"; }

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
  wineserver -f "-p${1:-}" </dev/null >/dev/null 2>&1 &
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

# Runs a command in a process group of its own while the session lives.
# Returns its exit code, or WINE_EXIT_SERVER_DIED when the server died first
# (the command's whole group is then killed, Wine clients waiting on the dead
# pipe included).
run_watched() { # command...
  setsid "$@" &
  local pid=$! status
  while process_alive "$pid"; do
    if ! session_alive; then
      kill -KILL -- "-$pid" 2>/dev/null || kill -KILL "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
      return "$WINE_EXIT_SERVER_DIED"
    fi
    sleep 1
  done
  status=0
  wait "$pid" || status=$?
  return "$status"
}
