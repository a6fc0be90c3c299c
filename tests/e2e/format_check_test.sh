#!/usr/bin/env bash
# The format gate (scripts/check_format.sh) on a small repository of its
# own: a changed line laid out against .clang-format fails it, the same line
# laid out right passes, an old badly laid-out line nobody changed is left
# alone, and without clang-format the check is skipped (77).
set -u
source_root=$(cd "$1" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() {
  echo "FAIL: $1"
  failures=$((failures + 1))
}
command -v clang-format >/dev/null 2>&1 || command -v clang-format-14 >/dev/null 2>&1 || {
  echo "skipped: no clang-format"
  exit 77
}

repo=$tmp/repo
mkdir -p "$repo/scripts"
cp "$source_root/.clang-format" "$repo/"
cp "$source_root/scripts/check_format.sh" "$repo/scripts/"
cd "$repo" || exit 1
git init -q -b main .
git config user.email gate@example.invalid
git config user.name gate
cat >sum.cpp <<'CPP'
int Sum(int a, int b) { return a + b; }

int  Old( int x ){ return x; }
CPP
git add -A
git commit -q -m start
git checkout -q -b work

# check EXPECTED_EXIT WHAT: runs the gate against main.
check() {
  local expected=$1 what=$2 rc=0
  bash scripts/check_format.sh >"$tmp/out.txt" 2>&1 || rc=$?
  if [ "$rc" -ne "$expected" ]; then
    fail "$what: exit $rc, expected $expected"
    cat "$tmp/out.txt"
  else
    echo "ok: $what"
  fi
}

check 0 "no change"
sed -i 's/return a + b;/return a+b ;/' sum.cpp
check 1 "a changed line laid out wrong, uncommitted"
grep -q 'sum.cpp' "$tmp/out.txt" || fail "the report names the file"
git commit -q -am "a wrong layout"
check 1 "a changed line laid out wrong, committed"
sed -i 's/return a+b ;/return a - b;/' sum.cpp
git commit -q -am "the right layout"
check 0 "the changed line laid out right, the old line untouched"
grep -q 'int  Old( int x )' sum.cpp || fail "the old line stays as it was"

# Without clang-format on PATH: git and the shell's tools only.
mkdir "$tmp/bin"
for tool in git bash dirname cat sed grep; do
  ln -s "$(command -v "$tool")" "$tmp/bin/$tool"
done
sed -i 's/return a - b;/return a-b;/' sum.cpp
rc=0
PATH=$tmp/bin bash scripts/check_format.sh >"$tmp/out.txt" 2>&1 || rc=$?
if [ "$rc" -ne 77 ]; then
  fail "without clang-format: exit $rc, expected 77 (skipped)"
  cat "$tmp/out.txt"
else
  echo "ok: skipped without clang-format"
fi
exit $((failures > 0))
