#!/usr/bin/env python3
"""Runs the whole-turn benchmarks and prints literal/fast per level and scenario.

Usage: bench/turn_ratios.py BUILD_DIR [extra benchmark flags...]
Fast and literal turns are measured in the same run, so the load of the
machine weighs on both alike; each time is the median of the repetitions.
"""
import json
import statistics
import subprocess
import sys

build = sys.argv[1]
run = subprocess.run(
    [f"{build}/bench/disk_benchmarks", "--benchmark_filter=^turn/", "--benchmark_format=json",
     "--benchmark_repetitions=3", "--benchmark_report_aggregates_only=true", *sys.argv[2:]],
    check=True, capture_output=True, text=True)
times = {}
trials = {}
for b in json.loads(run.stdout)["benchmarks"]:
    if b.get("aggregate_name") != "median":
        continue
    _, level, scenario, form = b["run_name"].split("/")[:4]
    times[(level, scenario, form)] = b["real_time"]
    trials[(level, scenario)] = b.get("trials/turn", 0)

ratios = []
print(f"{'level':<10}{'scenario':<11}{'trials':>7}{'fast ms':>10}{'literal ms':>12}{'ratio':>8}{'fast trials/s':>15}")
for (level, scenario, form), fast in times.items():
    if form != "fast":
        continue
    literal = times[(level, scenario, "literal")]
    ratio = literal / fast
    ratios.append(ratio)
    count = trials[(level, scenario)]
    print(f"{level:<10}{scenario:<11}{count:>7.0f}{fast:>10.3f}{literal:>12.1f}{ratio:>7.1f}x{count / fast * 1000:>15.0f}")
print(f"median ratio {statistics.median(ratios):.1f}x, least {min(ratios):.1f}x")
