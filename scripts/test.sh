#!/usr/bin/env bash
# Builds everything with AddressSanitizer, UndefinedBehaviorSanitizer and -Werror and runs every test headless.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
jobs=$(nproc)
build="$root/build/test"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTALVEX_WERROR=ON -DTALVEX_SANITIZE=ON
cmake --build "$build" -j "$jobs"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1
# Fuzz targets build with clang in a tree of their own and run for a bounded time.
if [ -x "$root/scripts/fuzz.sh" ]; then
  "$root/scripts/fuzz.sh"
fi
# Integration tests hold pseudo-terminals and real waits: run a few more than there are cores.
# CTest runs last, so its summary closes the output.
ctest --test-dir "$build" --output-on-failure -j $((jobs * 2)) "$@"
