#!/usr/bin/env bash
# Runs the windowed debugger QorQnt on the simulator with the sample session
# (under Xvfb when there is no display): the counter program is loaded, run,
# stepped and traced by the sample batch file, then a few windows open and
# tile, a screenshot is taken and the debugger ends. The work folder
# (build/sample-run-gui by default) keeps the console log (console.log), the
# screenshot (screenshot.png) and the trace.
set -euo pipefail

# Inside the display: the debugger, the screenshot once the windows are up.
if [ "${1:-}" = "--session" ]; then
  program=$2 work=$3
  "$program" >"$work/console.log" 2>&1 &
  pid=$!
  for _ in $(seq 1 300); do
    grep -q '(4711)h' "$work/console.log" 2>/dev/null && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  sleep 0.5  # the tiled windows are drawn a frame later
  import -window root "$work/screenshot.png" || true
  wait "$pid"
  exit
fi

script=$(cd "$(dirname "$0")" && pwd)/$(basename "$0")
cd "$(dirname "$0")/.."
build=${1:-build}
work=${2:-$build/sample-run-gui}
rm -rf "$work"
mkdir -p "$work/config/QorQnt"
work=$(cd "$work" && pwd)
suite="$(cd "$build/suite" && pwd)"
cp "$build/suite-data/sample_counter_elf.elf" "$work/counter.elf"
# The sample session without its closing Q (which would ask), then windows,
# a marker the screenshot waits for, a pause to take it, and the quiet exit.
{
  grep -v -x 'Q' "$suite/Project/Sample/counter.cmd"
  printf 'WINDOW NEW CODE\nWINDOW NEW REGISTER\nWINDOW NEW RAM\nWINDOW NEW TRACE\nWINDOW TILE\n? 4711\nDELAY 30\nQQ\n'
} >"$work/counter.cmd"
printf '[DIVAR_ZEM71]\r\nDRIVER=EMULATION\r\nZLD_FILE=%s\r\nENV_PATH=%s\r\nINITIAL_BATCH=%s\r\n' \
  "$suite/DEBUGGER/TQ71F000.ZLD" "$work/config" "$work/counter.cmd" >"$work/QTMZ71.INI"
program="$suite/QorQnt"

cd "$work"
export QTMZ71_INI_PATH="$work/QTMZ71.INI" XDG_CONFIG_HOME="$work/config" GDK_BACKEND=x11
if [ -n "${DISPLAY:-}" ]; then
  bash "$script" --session "$program" "$work"
else
  GTK_THEME=Adwaita xvfb-run -a -s "-screen 0 1024x768x24" bash "$script" --session "$program" "$work"
fi
cat "$work/console.log"
echo "screenshot: $work/screenshot.png"
