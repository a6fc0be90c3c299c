#!/usr/bin/env bash
# Sets up, builds and runs the main job: the suite's tool folder is laid out
# and its programs run from it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
build/bin/suite-info build/suite
