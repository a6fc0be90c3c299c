#!/usr/bin/env bash
# The install rule against the tool folder: `cmake --install BUILD --prefix P`
# into a temporary P gives build/suite/'s tree, file for file, with the same
# links (kept as links), contents and execute bits. Settings files that runs
# of the programs leave beside them (*.ini) are not part of the tree.
set -u
build=$1
suite=$(cd "$2" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/prefix

if ! cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1; then
  echo "FAIL: cmake --install"
  cat "$tmp/install.log"
  exit 1
fi

# One line a path: its type, its execute bit and, for a link, its target.
listing() {
  (cd "$1" && find . -mindepth 1 ! -iname '*.ini' -printf '%y %M %p -> %l\n' |
    sed -E 's/^(.) .(..)(.)[^ ]* /\1 \3 /' | sort)
}
listing "$suite" >"$tmp/built.txt"
listing "$prefix" >"$tmp/installed.txt"
failures=0
if ! diff -u "$tmp/built.txt" "$tmp/installed.txt"; then
  echo "FAIL: the installed tree differs from the tool folder (- built, + installed)"
  failures=$((failures + 1))
fi
# Regular files byte for byte; links are compared by their targets above.
if ! diff -r --no-dereference -q -x '*.ini' -x '*.INI' "$suite" "$prefix"; then
  echo "FAIL: installed files differ from the tool folder's"
  failures=$((failures + 1))
fi
files=$(grep -c '^f ' "$tmp/installed.txt")
echo "installed $files files"
if [ "$files" -lt 40 ]; then
  echo "FAIL: the tool folder looks unbuilt ($files files)"
  failures=$((failures + 1))
fi
exit $((failures > 0))
