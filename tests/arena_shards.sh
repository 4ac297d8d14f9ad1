#!/usr/bin/env bash
# Two shards of one arena run, played side by side by GNU parallel and joined
# by merge, give exactly the JSON of the whole run.
set -euo pipefail
cli=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
run=(arena --levels=-2,-1,0 --matches 3 --rnd 2 --seed 8 --json --jobs 1)
parallel --will-cite "$cli" "${run[@]}" --shard {}/2 '>' shard{}.json '2>/dev/null' ::: 1 2
"$cli" merge shard1.json shard2.json >merged.json
"$cli" "${run[@]}" >whole.json 2>/dev/null
# Each shard played its own part, and together every match once.
! cmp -s shard1.json shard2.json
cmp merged.json whole.json
