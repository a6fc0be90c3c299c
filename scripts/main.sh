#!/usr/bin/env bash
# Sets up, builds and runs the main job: the suite's tool folder is laid out
# and reported, then the debugger runs the sample session on the simulator,
# first without windows and then in the windowed debugger.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
build/bin/suite-info build/suite
bash scripts/run_sample.sh build
# The same session in the windowed debugger (under Xvfb when there is no
# display), leaving a screenshot and the console log in build/sample-run-gui/.
bash scripts/run_sample_gui.sh build
# The IDE's user session from a new project to the debugger and back, on a
# private Xvfb display, leaving its screenshots in build/ide-session/.
bash scripts/run_ide_session.sh build
# The first hour on the delivered programs, by keys and clicks under a window
# manager, leaving its screenshots in build/first-hour/ (the README's "First
# hour").
bash scripts/run_first_hour.sh build
