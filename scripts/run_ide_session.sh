#!/usr/bin/env bash
# Runs the IDE's user session on a private Xvfb display under a window
# manager, on the delivered IdeQnts of a copy of the tool folder, every step
# a key or a click: a project for the sample chip is made and built with an
# error and without, the error line double-clicked opens Scrivo there, the
# fix is typed and saved, the launcher starts QorQnt on the simulator, the
# debugger's FINDTEXT word reaches the IDE's search, and the IDE is closed
# and reopened. The screenshots of each step are copied to
# build/ide-session/. With a folder and a session named, that session runs
# (from whichever IDE test program holds it) and its screenshots go there.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
work=${2:-$build/ide-session}
session=${3:-IdeSession.NewProjectBuildErrorEditorSearchAndRestart}
rm -rf "$work" "$build/test-artefacts/$session"
program=""
for candidate in ide_by_hand_tests ide_xvfb_tests; do
  if "$build/ide/app/tests/$candidate" --gtest_list_tests --gtest_filter="$session" | grep -q '^  '; then
    program=$candidate
    break
  fi
done
if [ -z "$program" ]; then
  echo "run_ide_session.sh: no IDE test program holds the session $session" >&2
  exit 1
fi
"$build/ide/app/tests/$program" --gtest_filter="$session" --gtest_brief=1
mkdir -p "$work"
cp "$build/test-artefacts/$session"/*.png "$work/"
echo "IDE session screenshots ($session): $work"
