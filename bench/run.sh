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

cases=(
    "root help|$velk"
    "install help|$velk install --help"
    "unknown command|$velk instal"
    "flag error|$velk --toggle=maybe"
    "completion help|$velk completion"
)

have_valgrind=1
command -v valgrind >/dev/null || have_valgrind=0
base_ins=0
((have_valgrind)) && base_ins=$(instructions /bin/true)
base_us=$(wall_us /bin/true)

printf '%-18s %14s %8s %10s %8s\n' case instructions ratio wall_us ratio
printf '%-18s %14s %8s %10s %8s\n' /bin/true "${base_ins:-n/a}" 1.00 "$base_us" 1.00
for entry in "${cases[@]}"; do
    name=${entry%%|*}
    read -r -a cmd <<<"${entry#*|}"
    ins=n/a ins_ratio=n/a
    if ((have_valgrind)); then
        ins=$(instructions "${cmd[@]}")
        ins_ratio=$(awk -v a="$ins" -v b="$base_ins" 'BEGIN {printf "%.2f", a / b}')
    fi
    us=$(wall_us "${cmd[@]}")
    us_ratio=$(awk -v a="$us" -v b="$base_us" 'BEGIN {printf "%.2f", (b > 0 ? a / b : 0)}')
    printf '%-18s %14s %8s %10s %8s\n' "$name" "$ins" "$ins_ratio" "$us" "$us_ratio"
done
