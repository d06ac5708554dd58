#!/usr/bin/env bash
# Builds Talvex (Release) and starts it. Arguments are passed on as the group name.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTALVEX_TESTS=OFF -DTALVEX_BENCH=OFF
cmake --build "$root/build/release" --target Talvex
exec "$root/build/release/src/Talvex" "$@"
