#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/fuzz_*.cpp) with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer in a tree of their own, and runs each for a bounded time.
# FUZZ_SECONDS sets the total running time of all targets (default 100). Exits non-zero
# when a target crashes, hangs or a sanitizer reports.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/fuzz"
total=${FUZZ_SECONDS:-100}

if ! command -v clang++ >/dev/null; then
  echo "fuzz: clang++ not found" >&2
  exit 1
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS="-O1 -fsanitize=fuzzer-no-link" \
  -DTALVEX_FUZZ=ON -DTALVEX_TESTS=OFF -DTALVEX_BENCH=OFF -DTALVEX_SANITIZE=ON -DTALVEX_WERROR=OFF >/dev/null
cmake --build "$build" --target fuzz_all -j "$(nproc)" >/dev/null

mapfile -t targets < <(find "$build/fuzz" -maxdepth 1 -type f -name 'fuzz_*' -perm -u+x | sort)
if ((${#targets[@]} == 0)); then
  echo "fuzz: no targets"
  exit 0
fi
seconds=$((total / ${#targets[@]}))
((seconds > 30)) && seconds=30
((seconds < 5)) && seconds=5

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
for target in "${targets[@]}"; do
  name=$(basename "$target")
  corpus="$work/$name"
  mkdir -p "$corpus"
  # Seeds kept in the tree, when a target has any.
  [ -d "$root/fuzz/corpus/$name" ] && cp -r "$root/fuzz/corpus/$name/." "$corpus/"
  log="$work/$name.log"
  if (cd "$work" && "$target" "$corpus" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
        -print_final_stats=1 >"$log" 2>&1); then
    runs=$(grep -m1 'stat::number_of_executed_units' "$log" | awk '{print $2}')
    echo "fuzz: $name ok (${runs:-?} runs in ${seconds}s)"
  else
    failed=1
    echo "fuzz: $name FAILED"
    tail -n 40 "$log"
    # Keep the input that failed for a rerun.
    mkdir -p "$build/crashes"
    cp "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-* "$build/crashes/" 2>/dev/null || true
  fi
done
# The store book against its reference model, with fresh seeds, where the test tree has it built
# (scripts/test.sh builds it first); MODEL_SECONDS sets how long (default 60).
model="$root/build/test/tests/windows/framework/download/test_windows_storebook_model"
if [ -x "$model" ]; then
  if TALVEX_STOREBOOK_MODEL_SECONDS=${MODEL_SECONDS:-60} "$model" --gtest_filter='StoreBookModelLongRun.*' \
      >"$work/model.log" 2>&1; then
    echo "fuzz: store book model ok ($(grep -m1 'store book model:' "$work/model.log" | cut -d: -f2-))"
  else
    failed=1
    echo "fuzz: store book model FAILED (TALVEX_STOREBOOK_MODEL_SEED=<seed> runs it again)"
    grep -A60 '^seed' "$work/model.log" | head -n 80
  fi
fi
exit $failed
