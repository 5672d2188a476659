#!/usr/bin/env bash
# The WebAssembly engine under node beside the native engine, case by case, in one run (this
# machine's speed drifts between runs). Three rounds, alternating the two, and the fastest of
# each: other processes only ever add time. Budget: the worst case at most twice native.
#
# usage: web/bench-wasm.sh [NATIVE_BUILD_DIR]     (default build, with the target tavorn_bench built)
source "$(dirname "$0")/native-and-wasm.sh"

for round in 1 2 3; do
    "$native/bench/tavorn_bench" --benchmark_filter='BM_Engine(Mass|Lift)' --benchmark_min_time=0.5 \
        --benchmark_format=json > "$work/native-$round.json" 2> /dev/null
    node web/bench-wasm.mjs build-web/tavorn-engine.wasm 0.5 > "$work/wasm-$round.jsonl"
done

python3 - "$work" <<'PY'
import glob, json, sys
native, wasm = {}, {}
for path in glob.glob(sys.argv[1] + "/native-*.json"):
    for b in json.load(open(path))["benchmarks"]:
        native[b["name"]] = min(native.get(b["name"], float("inf")), b["ns_per_frame"])
for path in glob.glob(sys.argv[1] + "/wasm-*.jsonl"):
    for r in map(json.loads, open(path)):
        wasm[r["name"]] = min(wasm.get(r["name"], float("inf")), r["ns_per_frame"])
print(f"{'ns per stereo frame, 48 kHz':38} {'native':>8} {'wasm':>8} {'ratio':>6}")
for name, w in wasm.items():
    n = native[name]
    print(f"{name:38} {n:8.1f} {w:8.1f} {w / n:6.2f}")
worst = max(wasm, key=wasm.get)
print(f"worst case {worst}: {wasm[worst]:.1f} ns/frame in WebAssembly, {wasm[worst] / native[worst]:.2f} x native "
      f"(budget 2 x), {wasm[worst] * 48000 / 1e7:.2f} % of a core at 48 kHz")
PY
