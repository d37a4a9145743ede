#!/usr/bin/env bash
# How the stand-in host's scene grows with the size of a take: the time and peak memory of
# `quellomark run FILE --to 0` (reading, the instances' binding and one frame) on scenes made here.
#   bash bench/scene_scale.sh [SCENE...]       (default: every scene below)
# QUELLOMARK and QM_DENSE_SCENE name the programs (default: the bench preset's
# build/bench/cli/quellomark and build/bench/bench/qm_dense_scene; build them with
# `cmake --preset bench && cmake --build --preset bench --target quellomark quellomark_module
# qm_dense_scene`). The scenes go to build/bench/scale/ and are made once.
#   rigsN         N demonstration arms, controllers keyed at 10 frames (binding grows with N x items)
#   hostile       20,000 objects, each with a handler whose stored names match no item
#   items         999,990 items with a name and nothing else
#   keys          5,000,000 keys given as pairs, 5,000 on one channel of each of 1,000 items
#   dense         1,000 arms keyed at every one of 1,000 frames (bench/dense_arms_scene.cpp)
set -euo pipefail
cd "$(dirname "$0")/.."
cli=${QUELLOMARK:-build/bench/cli/quellomark}
dense=${QM_DENSE_SCENE:-build/bench/bench/qm_dense_scene}
dir=build/bench/scale
mkdir -p "$dir"

make_scene() {  # kind file
    python3 - "$1" "$2" <<'PY'
import sys
kind, path = sys.argv[1], sys.argv[2]
with open(path, "w") as f:
    f.write('{"format": "quellomark-scene", "version": 2, "items": [\n')
    if kind == "items":
        n = 999990
        f.write(",\n".join('{"kind":"object","name":"i%d"}' % i for i in range(n)))
    elif kind == "keys":
        items, per = 1000, 5000
        keys = ",\n".join("[%d,0.5]" % t for t in range(per))
        f.write(",\n".join('{"kind":"object","name":"k%d","motion":{"Position.X":[\n%s]}}' % (i, keys)
                           for i in range(items)))
    elif kind == "hostile":
        n = 20000
        data = ('[{"text":"NoSuchController"},{"text":"NoSuchEnd"},{"float":0.001},{"float":0.4},'
                '{"envelope":[]},{"envelope":[]},{"envelope":[]}]')
        f.write(",\n".join('{"kind":"object","name":"h%d","handlers":[{"class":"ItemMotionHandler",'
                           '"server":"Quellomark","data":%s}]}' % (i, data) for i in range(n)))
    f.write("\n]}\n")
PY
}

measure() {  # label file
    local size
    size=$(stat -c %s "$2")
    # A scene without the handler is read and then refused: its figures are those of the load.
    /usr/bin/time -f '%e %M' -o "$dir/time.txt" "$cli" run "$2" --to 0 --json /dev/null >/dev/null 2>"$dir/err.txt" ||
        grep -q "carries the Quellomark handler" "$dir/err.txt" || echo "$1: $(head -c 300 "$dir/err.txt")"
    awk -v t="$(tail -1 "$dir/time.txt")" -v n="$size" -v l="$1" 'BEGIN { split(t, a, " ");
        printf "  %-34s %12d bytes %8.2f s %9.0f MB peak %7.2f per byte\n", l, n, a[1], a[2] / 1024, a[2] * 1024 / n }'
}

what=("$@")
[ ${#what[@]} -gt 0 ] || what=(rigs100 rigs1000 rigs10000 hostile items keys dense)
for w in "${what[@]}"; do
    case $w in
        rigs*)
            n=${w#rigs}
            f=$dir/rigs_$n.json
            [ -s "$f" ] || "$dense" examples/demo_arm.json "$f" "$n" 10
            measure "$n rigs" "$f" ;;
        dense)
            f=$dir/dense_1000x1000.json
            [ -s "$f" ] || "$dense" examples/demo_arm.json "$f" 1000 1000
            measure "dense 1,000 x 1,000" "$f" ;;
        *)
            f=$dir/$w.json
            [ -s "$f" ] || make_scene "$w" "$f"
            measure "$w" "$f" ;;
    esac
done
