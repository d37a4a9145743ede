#!/usr/bin/env bash
# The peak memory and time of a run on several threads over a scene of many items and some rigs:
# 200 demonstration arms (controllers keyed at 10 frames), each followed by 4,995 items with a name
# and nothing else, a million items in all, so that the rigs' items lie all over the scene. (More
# arms make the binding's name searches, which walk the scene, the bulk of the time.)
#   bash bench/lane_memory.sh [JOBS...]       (default: 1 15)
# QUELLOMARK and QM_DENSE_SCENE name the programs, as for bench/scene_scale.sh (default: the bench
# preset's build). The scene goes to build/bench/scale/lanes_200_in_1m.json and is made once.
set -euo pipefail
cd "$(dirname "$0")/.."
cli=${QUELLOMARK:-build/bench/cli/quellomark}
dense=${QM_DENSE_SCENE:-build/bench/bench/qm_dense_scene}
dir=build/bench/scale
mkdir -p "$dir"
scene=$dir/lanes_200_in_1m.json
if [ ! -s "$scene" ]; then
    "$dense" examples/demo_arm.json "$dir/lanes_rigs.json" 200 10
    python3 - "$dir/lanes_rigs.json" "$scene" <<'PY'
import json, sys
rigs = json.load(open(sys.argv[1]))
items, arm = [], 5
for start in range(0, len(rigs["items"]), arm):
    items.extend(rigs["items"][start:start + arm])
    items.extend({"kind": "object", "name": "b%d_%d" % (start // arm, i)} for i in range(4995))
rigs["items"] = items
with open(sys.argv[2], "w") as f:
    json.dump(rigs, f, separators=(",", ":"))
PY
fi
size=$(stat -c %s "$scene")
what=("$@")
[ ${#what[@]} -gt 0 ] || what=(1 15)
for jobs in "${what[@]}"; do
    /usr/bin/time -f '%e %M' -o "$dir/time.txt" "$cli" run "$scene" --csv /dev/null --jobs "$jobs" >/dev/null
    awk -v t="$(tail -1 "$dir/time.txt")" -v n="$size" -v j="$jobs" 'BEGIN { split(t, a, " ");
        printf "  --jobs %-3s %12d bytes %8.2f s %9.0f MB peak %7.2f per byte\n", j, n, a[1], a[2] / 1024, a[2] * 1024 / n }'
done
