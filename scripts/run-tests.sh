#!/usr/bin/env bash
# Every test of every build: installs what is missing, builds the presets
# native, asan, linux-i386 and win32, and runs their tests (win32 under
# Wine, with a private Xvfb because the module's hidden window needs a
# display).
#
# The Windows tier depends on the machine: where 32-bit code runs natively,
# every win32 test; where it is emulated (or TARNE_I386=emulated asks for
# that path on any machine), the smoke tier, whose three Windows program
# starts fit the time a test run has there; where i386 code cannot run at
# all, or Wine cannot start, only the win32 checks that need no Wine.
#
# In a container that refuses namespaces (no CAP_SYS_ADMIN) it runs every
# test the container allows, and its closing summary names what did not run
# and why; its last line is "tests: N passed, N failed, N skipped".
#
# Each stage below is a function of scripts/test-stages/, whose first lines
# say what it does; the Wine scripts' exit codes and files are in
# scripts/wine/README.md.
# shellcheck source-path=SCRIPTDIR/..
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/test-stages/common.sh
. scripts/test-stages/namespaces.sh
. scripts/test-stages/i386.sh
. scripts/test-stages/wine.sh
. scripts/test-stages/tier.sh
. scripts/test-stages/builds.sh
. scripts/test-stages/tests.sh
. scripts/test-stages/windows-zip.sh
. scripts/test-stages/summary.sh

scripts/install-deps.sh
enter_namespaces "$@"
mkdir -p build
: > build/run-record
say_how_processes_end
make_i386_runnable
choose_windows_tier
# Compiled objects are kept in the user's cache and shared by every clone.
export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
set_wine_environment
start_display
boot_wine_in_background
build_every_preset
test_every_build scripts/run-documented-commands.sh
check_windows_zip_under_wine
report_what_did_not_run
