#!/usr/bin/env bash
# Runs the debugger on the simulator with the sample session: a work folder
# (build/sample-run by default) gets the settings file, the chip description,
# the counter program and the batch file, and qorqnt-console runs them.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
work=${2:-$build/sample-run}
rm -rf "$work"
mkdir -p "$work/config/QorQnt"
work=$(cd "$work" && pwd)
cp debugger/app/sample/chips.zld debugger/app/sample/counter.cmd "$work/"
cp "$build/debugger/app/sample_counter_elf.elf" "$work/counter.elf"
printf '[DIVAR_ZEM71]\r\nZLD_FILE=%s\r\nENV_PATH=%s\r\nINITIAL_BATCH=%s\r\n' \
  "$work/chips.zld" "$work/config" "$work/counter.cmd" >"$work/QTMZ71.INI"
program="$(cd "$build/bin" && pwd)/qorqnt-console"
cd "$work"
QTMZ71_INI_PATH="$work/QTMZ71.INI" XDG_CONFIG_HOME="$work/config" \
  "$program" </dev/null
