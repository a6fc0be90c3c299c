#!/usr/bin/env bash
# Runs the debugger on the simulator with the sample session: a work folder
# (build/sample-run by default) gets the settings file, the counter program
# built from the tool folder's sample project and its batch file, and the
# tool folder's qorqnt-console runs them with the sample chip's description.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
work=${2:-$build/sample-run}
suite="$(cd "$build/suite" && pwd)"
rm -rf "$work"
mkdir -p "$work/config/QorQnt"
work=$(cd "$work" && pwd)
cp "$suite/Project/Sample/counter.cmd" "$work/"
cp "$build/suite-data/sample_counter_elf.elf" "$work/counter.elf"
printf '[DIVAR_ZEM71]\r\nZLD_FILE=%s\r\nENV_PATH=%s\r\nINITIAL_BATCH=%s\r\n' \
  "$suite/DEBUGGER/TQ71F000.ZLD" "$work/config" "$work/counter.cmd" >"$work/QTMZ71.INI"
cd "$work"
QTMZ71_INI_PATH="$work/QTMZ71.INI" XDG_CONFIG_HOME="$work/config" \
  "$suite/qorqnt-console" </dev/null
