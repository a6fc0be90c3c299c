#!/usr/bin/env bash
# Runs the IDE's user session on a private Xvfb display: a project for the
# sample chip is made and built with an error and without, Scrivo opens at the
# error line, the launcher starts QorQnt on the simulator, the debugger's
# FINDTEXT word reaches the IDE's search, and the IDE is closed and reopened.
# The screenshots of each step are copied to build/ide-session/. With a
# folder and a session named (IdeSession.FirstHourFromTheMenus, the first
# hour under openbox), that session runs and its screenshots go there.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
work=${2:-$build/ide-session}
session=${3:-IdeSession.NewProjectBuildErrorEditorSearchAndRestart}
rm -rf "$work" "$build/test-artefacts/$session"
"$build/ide/app/tests/ide_xvfb_tests" --gtest_filter="$session" --gtest_brief=1
mkdir -p "$work"
cp "$build/test-artefacts/$session"/*.png "$work/"
echo "IDE session screenshots ($session): $work"
