#!/usr/bin/env bash
# Times the product's LV2 plug-in beside the peer chain a user would build instead (a stereo
# compressor and a room reverb, installed here as Debian packages for the measurement only)
# through one lilv host, and prints the medians and the ratios the product is held to.
#
#   tools/bench-peers.sh [--repetitions N] [--bundle FOLDER]
#
# Builds bench/peers in build-bench/ (DSP only, niced) and runs it on one core (TAVORN_BENCH_CPU,
# default 1) with the cases interleaved at random, so that the machine's drift is spread over
# all of them alike. --bundle times another build's bundle of the product (a saved one from
# before a change, say) against the same peers.
set -euo pipefail
cd "$(dirname "$0")/.."

repetitions=9
bundle=()
while [ $# -gt 0 ]; do
    case "$1" in
        --repetitions) repetitions="$2"; shift 2 ;;
        --bundle) bundle=("--bundle=$(realpath "$2")"); shift 2 ;;
        *) echo "usage: tools/bench-peers.sh [--repetitions N] [--bundle FOLDER]" >&2; exit 2 ;;
    esac
done

tools/install-debian-packages.sh --dsp pkg-config liblilv-dev libbenchmark-dev lsp-plugins-lv2 dragonfly-reverb-lv2

nice cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DTAVORN_DSP_ONLY=ON -DTAVORN_BENCHMARKS=ON \
    -DTAVORN_TESTS=OFF > /dev/null
nice cmake --build build-bench --target tavorn_peer_bench --parallel 2 > /dev/null

results="$(mktemp)"
trap 'rm -f "$results"' EXIT
taskset -c "${TAVORN_BENCH_CPU:-1}" build-bench/bench/peers/tavorn_peer_bench "${bundle[@]}" \
    --benchmark_repetitions="$repetitions" --benchmark_enable_random_interleaving=true \
    --benchmark_min_time=0.5 --benchmark_format=json > "$results"

python3 - "$results" <<'PY'
import json, statistics, sys
runs = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("run_type") == "iteration" and "error_occurred" not in b:
        runs.setdefault(b["run_name"], []).append(b["ns_per_frame"])
median = {name.removeprefix("BM_"): statistics.median(v) for name, v in runs.items()}
spread = {name.removeprefix("BM_"): (max(v) - min(v)) / statistics.median(v) for name, v in runs.items()}
print(f"{'ns per stereo frame, 48 kHz, 512-frame blocks':46} {'median':>8} {'spread':>7}")
order = ["ProductMass", "ProductBloom", "ProductMassAndBloom", "ProductWorstCase", "PeerCompressor", "PeerReverb", "PeerChain"]
for name, value in sorted(median.items(), key=lambda item: order.index(item[0]) if item[0] in order else len(order)):
    print(f"{name:46} {value:8.1f} {spread[name]:7.0%}")
def ratio(text, a, b):
    if a in median and all(n in median for n in b):
        print(f"{text}: {median[a] / sum(median[n] for n in b):.2f}")
ratio("worst case / peer chain", "ProductWorstCase", ["PeerChain"])
ratio("Mass 1 + Bloom / the two alone", "ProductMassAndBloom", ["ProductMass", "ProductBloom"])
ratio("peer chain / its two plug-ins alone", "PeerChain", ["PeerCompressor", "PeerReverb"])
PY
