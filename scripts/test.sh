#!/usr/bin/env bash
# Builds everything with AddressSanitizer, UndefinedBehaviorSanitizer and -Werror and runs every test headless.
# With --load as the first argument, a busy loop on every core competes with CTest while it runs,
# as on a machine busy with other work; the remaining arguments go to CTest.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
load=0
if [ "${1:-}" = --load ]; then
  load=1
  shift
fi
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
if ((load)); then
  loops=()
  stop_load() {
    ((${#loops[@]})) && kill "${loops[@]}" 2>/dev/null
    return 0
  }
  trap stop_load EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  # Each loop also ends by itself once this script is gone, however it ended.
  for ((core = 0; core < jobs; core++)); do
    (while kill -0 $$ 2>/dev/null; do for ((n = 0; n < 100000; n++)); do :; done; done) &
    loops+=($!)
  done
  echo "Load: ${#loops[@]} busy loops while CTest runs"
fi
# Integration tests hold pseudo-terminals and real waits: run a few more than there are cores.
# CTest runs last, so its summary closes the output.
ctest --test-dir "$build" --output-on-failure -j $((jobs * 2)) "$@"
