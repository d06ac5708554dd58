#!/usr/bin/env bash
# Runs stress_windows again and again in one mode, on a loaded machine if asked:
#
#   bench/stress/stress.sh release|asan RUNS [stress_windows options...]
#
# release: the Release build in build/release, every allocation checked by glibc. On glibc
#          2.34 and later MALLOC_CHECK_ and glibc.malloc.check act only with the debugging
#          malloc preloaded; without it they are silently ignored.
# asan:    the sanitizer build in build/test (AddressSanitizer with leaks, UBSan).
# LOAD=N   keeps N stress-ng CPU workers busy meanwhile (stress-ng must be installed).
# SEED=X   the first seed (default: from the time); run i uses X+i.
# The runs go on after a failure; the last line names the seeds that failed.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
mode=${1:?release or asan}
runs=${2:?number of runs}
shift 2

case "$mode" in
release)
  program="$root/build/release/bench/stress/stress_windows"
  export MALLOC_CHECK_=3 MALLOC_PERTURB_=165 GLIBC_TUNABLES=glibc.malloc.check=3
  export LD_PRELOAD=libc_malloc_debug.so.0
  ;;
asan)
  program="$root/build/test/bench/stress/stress_windows"
  export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
  ;;
*)
  echo "mode: release or asan" >&2
  exit 2
  ;;
esac
export QT_QPA_PLATFORM=offscreen

load_pid=
if [ "${LOAD:-0}" -gt 0 ]; then
  stress-ng --cpu "$LOAD" --timeout 0 --quiet &
  load_pid=$!
  trap 'kill "$load_pid" 2>/dev/null || true' EXIT
fi

seed=${SEED:-$(( $(date +%s) % 1000000007 ))}
exec_args=(--runs "$runs" --seed "$seed" "$@")
"$program" "${exec_args[@]}"
