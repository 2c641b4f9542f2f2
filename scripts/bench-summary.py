#!/usr/bin/env python3
"""Prints every benchmark ratio beside its target, from Google Benchmark JSON files.

A ratio is either a user counter whose name holds "ratio" or "_over_", or a pair of
benchmarks of one program compared here (measured beside its peer in the same run).
Usage: bench-summary.py build/release/bench/*.json
"""
import json
import os
import sys

# program: [(label, benchmark, peer, how, target)]; "speed" is peer time / benchmark time,
# "cost" is benchmark time / peer time.
PAIRS = {
    "bench_collections": [("BetterList cycle vs std::vector", "BM_BetterListCycle",
                           "BM_VectorCycle", "cost", "<= 1.05")],
    "bench_frame_loop": [("frame of 10k components and 1k tasks vs its floor", "EngineFrame/10000/1000",
                          "Floor/10000/1000", "cost", "<= 1.1")],
    "bench_tween": [("tween step, 10k mixed vs tweeny mixed", "BM_RuntimeStep_Mixed",
                     "BM_Tweeny_Mixed", "speed", ">= 2"),
                    ("tween step, 10k anchored moves vs tweeny OutQuad", "BM_RuntimeStep_AnchoredMove/10000",
                     "BM_Tweeny_OutQuad", "speed", ">= 2")],
}

# counter: target, for ratios a benchmark computes itself.
COUNTER_TARGETS = {
    "update_over_curl": "<= 0.7",
    "route_over_read": "<= 1.2",
    "memcpy_over_extract": ">= 0.8",
    "bulk_over_prefix_sum": "<= 2",
    "per_item_over_prefix_sum": "<= 2 (one callback per item)",
    # KCP through the lossy relay, against the peer implementation's figures.
    "datagrams_over_peer": "<= 1.0",
    "resends_over_peer": "<= 1.0",
    "p99_over_peer": "<= 1.0",
}


def times(benchmarks):
    out = {}
    for b in benchmarks:
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue
        out.setdefault(b.get("run_name", b["name"]), b["real_time"])
    return out


def rows(path):
    with open(path) as f:
        report = json.load(f)
    program = os.path.splitext(os.path.basename(path))[0]
    benchmarks = report.get("benchmarks", [])
    found = []
    measured = times(benchmarks)
    for label, name, peer, how, target in PAIRS.get(program, []):
        if name in measured and peer in measured:
            a, b = measured[name], measured[peer]
            found.append((program, label, b / a if how == "speed" else a / b, target))
    for b in benchmarks:
        for key, value in b.items():
            if isinstance(value, (int, float)) and key != "iterations" and ("ratio" in key or "_over_" in key):
                found.append((program, b["name"] + " " + key, value, COUNTER_TARGETS.get(key, "none set")))
    return found


def main(paths):
    table = [row for path in paths for row in rows(path)]
    print("\n== ratio summary")
    if not table:
        print("no ratios reported")
        return
    width = max(len(p) + len(l) for p, l, _, _ in table) + 2
    for program, label, value, target in table:
        name = f"{program.removeprefix('bench_')}: {label}"
        print(f"{name:<{width}} {value:6.2f}x  (target {target})")


if __name__ == "__main__":
    main(sys.argv[1:])
