#!/usr/bin/env bash
# Runs the README's first hour on the delivered programs of the tool folder
# (a private Xvfb display of 1280x1024 under openbox, every step a key or a
# click sent through XTest) and copies its screenshots to build/first-hour/
# (or the folder given second).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
work=${2:-$build/first-hour}
session=FirstHour.FromTheMenusOnTheDeliveredPrograms
rm -rf "$work" "$build/test-artefacts/$session"
"$build/ide/app/tests/first_hour_tests" --gtest_filter="$session" --gtest_brief=1
mkdir -p "$work"
cp "$build/test-artefacts/$session"/*.png "$work/"
echo "First hour screenshots: $work"
