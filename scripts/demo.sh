#!/usr/bin/env bash
# Starts Talvex with the group "Demo", whose connections reach simulated instruments on
# pseudo-terminals (see demo/README.md). The simulators stop when the program ends.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTALVEX_TESTS=OFF -DTALVEX_BENCH=OFF >/dev/null
cmake --build "$build" --target Talvex aksim_program demoprep

home="${TALVEX_DEMO_HOME:-$root/build/demo}"
ports="$home/ports"
mkdir -p "$home" "$ports"
cp "$root"/tools/aksim/prc/VQ* "$home/"

pids=()
stop_simulators() {
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  wait 2>/dev/null || true
}
trap stop_simulators EXIT

connections=()
while IFS='|' read -r name model; do
  [[ -z "$name" || "$name" == \#* ]] && continue
  link="$ports/$model"
  rm -f "$link"
  "$build/tools/aksim/aksim" --scenario "$root/tools/aksim/scenarios/$model.json" --link "$link" &
  pids+=("$!")
  connections+=("$name|$model|$link")
done < "$root/demo/connections.txt"

# The simulators link their devices once they serve.
for _ in $(seq 50); do
  ready=1
  for entry in "${connections[@]}"; do
    [[ -e "${entry##*|}" ]] || ready=0
  done
  ((ready)) && break
  sleep 0.1
done

# The help page lies beside the program, not in the demo's program folder.
[[ -f "$build/src/Talvex.html" ]] || echo "demo: the help page $build/src/Talvex.html is missing" >&2
echo "demo: F1 shows the help ($build/src/Talvex.html)"

export TALVEX_HOME="$home"
"$build/tools/demoprep/demoprep" --group Demo "${connections[@]}"
"$build/src/Talvex" Demo
