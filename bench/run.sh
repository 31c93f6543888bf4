#!/usr/bin/env bash
# Start-up cost of velk's hot paths as ratios against /bin/true: instructions
# counted by callgrind (repeatable on any machine) and wall time over repeated
# runs. Usage: bench/run.sh PATH/TO/velk [RUNS]
set -euo pipefail
velk=${1:?usage: bench/run.sh PATH/TO/velk [RUNS]}
runs=${2:-200}

instructions() {
    local out
    out=$(mktemp)
    valgrind --tool=callgrind --callgrind-out-file="$out" "$@" >/dev/null 2>&1 || true
    awk '/^summary:/ {print $2}' "$out"
    rm -f "$out"
}

wall_us() {
    local start end
    start=$(date +%s%N)
    for ((i = 0; i < runs; i++)); do "$@" >/dev/null 2>&1 || true; done
    end=$(date +%s%N)
    echo $(((end - start) / runs / 1000))
}

have_valgrind=1
command -v valgrind >/dev/null || have_valgrind=0
base_ins=n/a
((have_valgrind)) && base_ins=$(instructions /bin/true)
base_us=$(wall_us /bin/true)

row() {
    local name=$1 ins=n/a ins_ratio=n/a us us_ratio
    shift
    if ((have_valgrind)); then
        ins=$(instructions "$@")
        ins_ratio=$(awk -v a="$ins" -v b="$base_ins" 'BEGIN {printf "%.2f", a / b}')
    fi
    us=$(wall_us "$@")
    us_ratio=$(awk -v a="$us" -v b="$base_us" 'BEGIN {printf "%.2f", (b > 0 ? a / b : 0)}')
    printf '%-18s %14s %8s %10s %8s\n' "$name" "$ins" "$ins_ratio" "$us" "$us_ratio"
}

printf '%-18s %14s %8s %10s %8s\n' case instructions ratio wall_us ratio
printf '%-18s %14s %8s %10s %8s\n' /bin/true "$base_ins" 1.00 "$base_us" 1.00
# Completion runs on every Tab press: these matter most.
row "complete commands" "$velk" __complete ''
row "complete prefix" "$velk" __complete in
row "complete flags" "$velk" __complete install -
row "root help" "$velk"
row "install help" "$velk" install --help
row "unknown command" "$velk" instal
row "flag error" "$velk" --toggle=maybe
row "completion script" "$velk" completion bash
