#!/usr/bin/env bash
# Checks that the C and C++ lines changed since a base commit are laid out as
# .clang-format says; lines nobody changed are left as they are. The base is
# the first argument, else $QENTRA_FORMAT_BASE, else the merge base with the
# branch main (on main itself, or where there is none: the last commit's
# parent). Uncommitted changes count too. Prints the layout the changes need
# and exits 1 when they differ; exits 77 (skipped) without clang-format or
# outside a git work tree.
set -euo pipefail
cd "$(dirname "$0")/.."
skip() {
  echo "check_format.sh: skipped: $1"
  exit 77
}

git_clang_format=""
for candidate in git-clang-format git-clang-format-14 git-clang-format-15 git-clang-format-16; do
  if command -v "$candidate" >/dev/null 2>&1; then
    git_clang_format=$candidate
    break
  fi
done
[ -n "$git_clang_format" ] || skip "no clang-format (Debian package clang-format)"
clang_format_binary=()
for candidate in clang-format clang-format-14 clang-format-15 clang-format-16; do
  if command -v "$candidate" >/dev/null 2>&1; then
    clang_format_binary=(--binary "$(command -v "$candidate")")
    break
  fi
done
[ ${#clang_format_binary[@]} -gt 0 ] || skip "no clang-format (Debian package clang-format)"
git rev-parse --is-inside-work-tree >/dev/null 2>&1 || skip "not a git work tree"

base=${1:-${QENTRA_FORMAT_BASE:-}}
if [ -z "$base" ]; then
  base=$(git merge-base HEAD main 2>/dev/null || true)
  if [ -z "$base" ] || [ "$(git symbolic-ref -q --short HEAD || true)" = main ]; then
    base=$(git rev-parse --verify -q HEAD^ || true)
  fi
  [ -n "$base" ] || skip "no base commit to compare with"
fi

out=$("$git_clang_format" "${clang_format_binary[@]}" --style=file --diff \
  --extensions c,cc,cpp,h,hpp "$base" -- 2>&1) || true
case "$out" in
  "" | "no modified files to format" | *"did not modify any files"*)
    echo "check_format.sh: the changes since $(git rev-parse --short "$base") are formatted"
    exit 0
    ;;
esac
echo "$out"
echo "check_format.sh: the changes since $(git rev-parse --short "$base") need the layout above" \
  "(git clang-format $(git rev-parse --short "$base") applies it)"
exit 1
