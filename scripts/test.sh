#!/usr/bin/env bash
# Builds everything and runs every test headless, in two builds: the sanitized one (Debug,
# AddressSanitizer, UndefinedBehaviorSanitizer) and the optimised one (Release, as the program
# is built), both with warnings as errors. A test that passes only in one of them judges
# nothing in the other.
#
#   scripts/test.sh [--load] [--build=sanitized|--build=optimised] [CTest arguments...]
#
# --load: every core busy, memory churned and a disk written (stress-ng) while CTest runs, as on
# a machine busy with other work. --build=...: that build only. The remaining arguments go to CTest.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
load=0
builds=(sanitized optimised)
while (($#)); do
  case "$1" in
    --load) load=1 ;;
    --build=sanitized | --build=optimised) builds=("${1#--build=}") ;;
    *) break ;;
  esac
  shift
done
"$root/scripts/deps.sh"
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1

configure() {
  case "$1" in
    sanitized)
      cmake -S "$root" -B "$root/build/test" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTALVEX_WERROR=ON \
        -DTALVEX_SANITIZE=ON
      ;;
    optimised)
      # The benchmarks are built in the sanitized tree; here they would only cost build time.
      cmake -S "$root" -B "$root/build/test-optimised" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DTALVEX_WERROR=ON -DTALVEX_SANITIZE=OFF -DTALVEX_BENCH=OFF
      ;;
  esac
}
tree() {
  case "$1" in
    sanitized) echo "$root/build/test" ;;
    optimised) echo "$root/build/test-optimised" ;;
  esac
}

for build in "${builds[@]}"; do
  configure "$build"
  cmake --build "$(tree "$build")" -j "$jobs"
done
# Fuzz targets build with clang in a tree of their own and run for a bounded time.
if [ -x "$root/scripts/fuzz.sh" ]; then
  "$root/scripts/fuzz.sh"
fi
if ((load)); then
  # Every core busy, memory churned and a disk written and read back, as on a machine busy with
  # other work; the load ends with this script, however it ended.
  scratch=$(mktemp -d)
  stress-ng --cpu "$jobs" --vm 2 --vm-bytes 512M --hdd 1 --hdd-bytes 256M --temp-path "$scratch" --quiet &
  stress=$!
  (while kill -0 $$ 2>/dev/null; do sleep 1; done; kill "$stress" 2>/dev/null; rm -rf "$scratch") &
  stop_load() {
    kill "$stress" 2>/dev/null
    wait "$stress" 2>/dev/null
    rm -rf "$scratch"
    return 0
  }
  trap stop_load EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  echo "Load: stress-ng on $jobs cores, 2 x 512 MiB of memory and a disk writer while CTest runs"
fi
# Integration tests hold pseudo-terminals and real waits: run a few more than there are cores.
# Each build's tests run to the end, whatever the other's did; CTest runs last, so the summaries
# close the output.
failed=()
for build in "${builds[@]}"; do
  echo "== Tests of the $build build"
  ctest --test-dir "$(tree "$build")" --output-on-failure -j $((jobs * 2)) "$@" || failed+=("$build")
done
if ((${#failed[@]})); then
  echo "Tests failed in the ${failed[*]} build" >&2
  exit 1
fi
