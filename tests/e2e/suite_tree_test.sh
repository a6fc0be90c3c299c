#!/usr/bin/env bash
# The build lays out the delivered tool folder.
set -eu
suite=$1
fail=0
for d in KiwanInc KiwanInc/itron KiwanLib KiwanLib32 IDE_DB SIS_DB DEBUGGER H-x86_64-pc-linux-gnu/bin; do
  if [ ! -d "$suite/$d" ]; then
    echo "missing folder: $d"
    fail=1
  fi
done
exit $fail
