#!/usr/bin/env bash
# The delivered tool folder as a user meets it: a copy of build/suite/ in a
# temporary folder, and the sample project built, converted, checked, given
# its shared-interrupt stubs, measured and debugged with the programs and data
# of that copy only. Every step's output is checked.
set -u
suite_built=$(cd "$1" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cp -a "$suite_built" "$tmp/suite"
S=$tmp/suite
work=$tmp/work
mkdir -p "$work" "$tmp/home" "$tmp/config/QorQnt"
mkdir -m 700 "$tmp/run"
failures=0

# Only the system's own programs (cpp for the tool chain) and the copy.
run() {
  env -i PATH=/usr/bin:/bin HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/config" \
    XDG_RUNTIME_DIR="$tmp/run" TMPDIR="$tmp" LANG=C.UTF-8 "$@"
}
pass() { echo "ok: $1"; }
fail() {
  echo "FAIL: $1"
  failures=$((failures + 1))
}
check() {
  local what=$1
  shift
  if "$@"; then pass "$what"; else fail "$what"; fi
}
has() { grep -qF -- "$2" "$1"; }
show() {
  echo "--- $1"
  cat "$1"
  echo "---"
}

# 1. The data every program reads for the sample chip.
for f in DEBUGGER/TQ71F000.ZLD KiwanInc/TQ71F000.h KiwanInc/TQ71F000.inc \
  KiwanLib/TQ71F000.ldr KiwanLib/TQ71F000.ldd KiwanLib/QFP64.pkg KiwanLib/no_exit.o \
  KiwanLib32/TQ71F000.ldr KiwanLib32/TQ71F000.ldd KiwanLib32/QFP64.pkg KiwanLib32/no_exit.o \
  SIS_DB/TQ71F000.sid tlq_db/71F000.ZRD tlq_db/SYNONYM.ZRD GLF2_DB/TQ71F000.ZCD \
  ZPE_DB/TQ71F000.ZQD Manuals/EQorQnt.html Manuals/ZEM71_E.html Manuals/Segmo_E.html \
  DEBUGGER/TQ71F000.elf Project/Sample/counter.S Project/Sample/Sample.zpx \
  Project/Sample/Sample.zpe Project/Sample/Sample.bmp; do
  check "tool folder holds $f" test -s "$S/$f"
done
for p in Mnemra Linkora Hexora TALIS2 Vectora Spanora qorqnt-console \
  H-x86_64-pc-linux-gnu/bin/qentra-elf-gcc; do
  check "tool folder holds the program $p" test -x "$S/$p"
done

cp "$S"/Project/Sample/* "$work/"
cd "$work" || exit 1

# 2. Assemble and link as the generated makefile does, with the chip's
# linker script and package from KiwanLib (none in the current folder).
check "no linker script in the current folder" test -z "$(ls ./*.ldr ./*.ldd 2>/dev/null)"
objects=()
for s in counter count_step boot timers; do
  check "Mnemra assembles $s.S" run "$S/Mnemra" "$s.S" -o "$s.o"
  objects+=("$s.o")
done
link=("$S/Linkora" --target-chip=TQ71F000 --target-package=QFP64)
check "Linkora makes the temporary link" run "${link[@]}" "${objects[@]}" -o _temp_for_SIS_.elf
check "the temporary link is an executable" test -s _temp_for_SIS_.elf

# 3. The shared-interrupt stubs of the timer 0 handlers.
run "$S/Vectora" TQ71F000 _Vectora_.S _temp_for_SIS_.elf >vectora.out 2>&1
check "Vectora exits with 0" test $? -eq 0
check "Vectora writes the shared vector" has _Vectora_.S "_int_timer0:"
check "Vectora calls the first handler" has _Vectora_.S "$(printf '\ticallf  _int_timer0_overflow')"
check "Vectora jumps to the last handler" has _Vectora_.S "$(printf '\tjmpf    _int_timer0_match')"
check "Vectora writes no stub for vectors without handlers" bash -c '! grep -q "_int_basetimer:" _Vectora_.S'
check "Mnemra assembles the stubs" run "$S/Mnemra" _Vectora_.S -o _Vectora_.o
run "${link[@]}" "${objects[@]}" _Vectora_.o >linkora.out 2>&1
check "Linkora links the program" test $? -eq 0
check "Linkora names the program after the first object" test -s counter.elf
check "the program is a Qentra executable (machine 0xAD45)" \
  test "$(od -An -tx1 -j16 -N4 counter.elf | tr -d ' \n')" = "020045ad"
check "the program carries the stub" bash -c 'readelf -sW counter.elf | grep -qE " FUNC +GLOBAL .* _int_timer0$"'
check "the program carries its frame information" bash -c 'readelf -SW counter.elf | grep -q "\.debug_frame"'

# 4. The release image.
run "$S/Hexora" counter.elf >hexora.out 2>&1
check "Hexora exits with 0" test $? -eq 0
check "Hexora names the chip in the header" has counter.hex "; ** [Chip name] TQ71F000"
check "Hexora writes 64 KB of records" test "$(grep -c '^:10' counter.hex)" -eq 4096
check "Hexora ends with the end record" test "$(tail -n 1 counter.hex | tr -d '\r')" = ":00000001FF"

# 5. The ROM check: the chip found from the image, and the covered chip by
# its synonym.
run "$S/TALIS2" '*' counter.hex >talis.out 2>&1
check "TALIS2 identifies and checks the image" test $? -eq 0
check "TALIS2 reports the chip and the database" has counter.REL \
  "TQ71F000   MASK OPTION (TALIS2 V2.21 /Database V1.00) ******"
check "TALIS2 reports the chip block's version" has counter.REL "chip block version 16 *"
check "TALIS2 reports the RAM size" has counter.REL "2048 bytes *"
run "$S/TALIS2" TQ71F001 counter.hex synonym.REL >talis2.out 2>&1
check "TALIS2 checks the covered chip with the same script" test $? -eq 0
check "TALIS2 names the script's chip" has synonym.REL "TQ71F000   MASK OPTION"

# 6. Memory usage against the chip block's sizes.
run "$S/Spanora" counter.elf >spanora.out 2>&1
check "Spanora exits with 0" test $? -eq 0
check "Spanora reports the RAM" grep -qE '^RAM : +[0-9]+byte/  2048byte \( ?[0-9]+% used\)' spanora.out
check "Spanora reports the ROM" grep -qE '^ROM : +[0-9]+byte/ 32768byte \( ?[0-9]+% used\)' spanora.out

# 7. The debugger on the simulator: the sample session, then the HEX image
# with its companion program and HELP.
console() {
  printf '[DIVAR_ZEM71]\r\nZLD_FILE=%s\r\nENV_PATH=%s\r\nINITIAL_BATCH=%s\r\n' \
    "$S/DEBUGGER/TQ71F000.ZLD" "$tmp/config" "$PWD/$1" >QTMZ71.INI
  run QTMZ71_INI_PATH="$PWD/QTMZ71.INI" timeout 120 "$S/qorqnt-console" </dev/null \
    >"$2.out" 2>"$2.err"
}
console counter.cmd session
check "qorqnt-console ends the session with 0" test $? -eq 0
check "the session lists the call with its symbol" has session.out "CALLF   add_step(0008016h)"
check "the session stops at the breakpoint" has session.out "* [Break]"
check "the session stores the sum" has session.out "* 00000100 06 00"
check "the session saves the trace" test -s counter.trc
check "the session writes nothing on standard error" test ! -s session.err
printf 'LOAD counter.hex\nU 8000 8018\nHELP\nQ\n' >hex.cmd
console hex.cmd hex
check "qorqnt-console ends the HEX session with 0" test $? -eq 0
check "the HEX load brings the companion program's symbols" has hex.out "CALLF   add_step(0008016h)"
check "HELP lists the command words" has hex.out "* Other commands: ! ? CALL"
check "HELP names the manual in the tool folder" has hex.out "* Manual : $S/Manuals/EQorQnt.html"
check "the HEX session writes nothing on standard error" test ! -s hex.err

# 8. A session started in a new, empty project folder: start-up selects the
# chip with its companion program from the tool folder without an error; the
# console prints the value a C variable shows on the status bar and
# takes a batch's window words without opening a window.
mkdir -p "$tmp/fresh"
cd "$tmp/fresh" || exit 1
printf 'CPU TQ71F000\nU 8004 8004\nVARVAL level\nVARVAL cursor\nQ\n' >fresh.cmd
console fresh.cmd fresh
check "a start outside the sample folder ends with 0" test $? -eq 0
check "a start outside the sample folder writes no error" test ! -s fresh.err
check "the companion program brings the sample's symbols" has fresh.out "CALLF   add_step(0008016h)"
check "VARVAL prints the variable's value" grep -qxE 'level = -?[0-9]+' fresh.out
check "VARVAL prints a pointer's value" grep -qxE 'cursor = [0-9A-F]+h' fresh.out
printf 'WINDOW NEW CWATCH\nQ\n' >window.cmd
console window.cmd window
check "a window word is taken as the console's other window words are" test $? -eq 0
check "a window word writes no error" test ! -s window.err
check "the console does not call it a missing parameter" bash -c '! grep -q 21052 window.err window.out'
# The function keys of a first start are in the profile, and a key the user
# sets there stays his from one session to the next.
profile="$tmp/config/QorQnt/QorQnt.ZPF"
check "the first start keeps the delivered keys" bash -c \
  "grep -aq '+G NOMSG' '$profile' && grep -aq '_STOP NOMSG' '$profile' && grep -aq '+P NOMSG' '$profile'"
printf 'KD F5 Run "G 8010"\nQ\n' >keys.cmd
console keys.cmd keys
printf 'Q\n' >again.cmd
console again.cmd again
check "a key the user set stays in the profile" grep -aq 'G 8010' "$profile"
check "the other delivered keys stay beside it" grep -aq '+T NOMSG' "$profile"
# The launcher's help option opens its manual from the tool folder with the
# desktop's viewer (here a script that notes what it was given).
mkdir -p "$tmp/bin"
printf '#!/bin/sh\necho "$@" >>"%s/viewed"\n' "$tmp" >"$tmp/bin/xdg-open"
chmod +x "$tmp/bin/xdg-open"
env -i PATH="$tmp/bin:/usr/bin:/bin" HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/config" \
  XDG_RUNTIME_DIR="$tmp/run" LANG=C.UTF-8 timeout 60 "$S/Zem71" '/?' >zem71.out 2>&1
check "Zem71 /? opens the launcher's manual" grep -qxF "$S/Manuals/ZEM71_E.html" "$tmp/viewed"
cd "$work" || exit 1
cp "$tmp/fresh"/*.out "$tmp/fresh"/*.err .

if [ "$failures" -ne 0 ]; then
  for f in vectora.out linkora.out hexora.out talis.out talis2.out counter.REL spanora.out \
    session.out session.err hex.out hex.err fresh.out fresh.err window.out window.err zem71.out; do
    [ -e "$f" ] && show "$f"
  done
  echo "$failures check(s) failed"
  exit 1
fi
echo "all checks passed"
