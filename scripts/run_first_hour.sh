#!/usr/bin/env bash
# Runs the first hour of a new user on a private Xvfb display with openbox:
# a new project for the sample chip built with an error and fixed in the
# editor, the debugger on the simulator run and stepped with the function
# keys, the C-watch window and the panel emulator started from the IDE. The
# screenshots of each step are copied to build/first-hour/.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
work=${2:-$build/first-hour}
session=IdeSession.FirstHourFromTheMenus
rm -rf "$work" "$build/test-artefacts/$session"
"$build/ide/app/tests/ide_xvfb_tests" --gtest_filter="$session" --gtest_brief=1
mkdir -p "$work"
cp "$build/test-artefacts/$session"/*.png "$work/"
echo "First-hour screenshots: $work"
