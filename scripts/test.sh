#!/usr/bin/env bash
# Sets up, builds and runs every test (unit and end-to-end) in parallel, in
# the build with AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/),
# which catches what the plain build lets pass; a compiler warning fails the
# build (QENTRA_WERROR). `--plain` runs them in the plain build (build/)
# instead: quicker to build, less strict.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
if [ "${1:-}" = "--plain" ]; then
  bash scripts/build.sh
  dir=build
else
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQENTRA_SANITIZE=ON -DQENTRA_BENCH=OFF \
    -DQENTRA_WERROR=ON >/dev/null
  cmake --build build-asan
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  # The toolkit's own caches (fonts, themes) live until exit by design.
  export LSAN_OPTIONS="suppressions=$PWD/testing/lsan_toolkit.supp:print_suppressions=0"
  dir=build-asan
fi
# A hung test fails after ten minutes with its name, not at CI's limit.
ctest --test-dir "$dir" -j"$(nproc)" --output-on-failure --timeout 600
