#!/usr/bin/env bash
# What linking libstdc++ and libgcc into velk costs or saves against using
# them shared, both on the system's shared glibc as the Arch package links
# velk: for a few hot commands, the start-up instructions (callgrind, one
# run), the median peak resident set and the median wall time (velk-bench-
# spawn, each run after a /bin/true run of its own); then each binary's
# stripped size, as the package ships it, and the shared libraries it needs.
#
# usage: bench/link.sh SPAWN LINKED_IN SHARED
#   SPAWN is bench/spawn.cpp built (velk_bench_spawn); LINKED_IN is velk
#   linked with -static-libstdc++ -static-libgcc, SHARED the same objects
#   linked without. BENCH_RUNS (300) sets the number of runs.
set -euo pipefail
usage="usage: bench/link.sh SPAWN LINKED_IN SHARED"
spawn=$(readlink -f "${1:?$usage}")
velks=("$(readlink -f "${2:?$usage}")" "$(readlink -f "${3:?$usage}")")
runs=${BENCH_RUNS:-300}
work=$(mktemp -d "${TMPDIR:-/tmp}/velk-link.XXXXXX")
trap 'rm -rf "$work"' EXIT
# One small fixed environment for every run.
clean_env=(env -i "HOME=$work" "PATH=/usr/bin:/bin" "LANG=C.UTF-8" "TERM=xterm-256color")

echo
echo "libstdc++ and libgcc in velk on the shared glibc: linked in (-static-libstdc++ -static-libgcc) or shared"
echo "linked in: ${velks[0]}"
echo "shared:    ${velks[1]}"
echo

ratio() {
    awk -v a="$1" -v b="$2" 'BEGIN {if (a == "n/a" || b == "n/a" || b == 0) print "n/a"; else printf "%.2f\n", a / b}'
}
instructions() {
    if ! command -v valgrind >/dev/null; then
        echo n/a
        return
    fi
    "${clean_env[@]}" valgrind --tool=callgrind --callgrind-out-file="$work/callgrind" "$@" \
        >/dev/null 2>&1 || true
    awk '/^summary:/ {print $2}' "$work/callgrind"
}

hot=("__complete ''" "completion bash" "--help")
hot_args=("__complete|" "completion|bash" "--help")
commands=(/bin/true)
for v in "${velks[@]}"; do
    for args in "${hot_args[@]}"; do
        IFS='|' read -r -a words <<<"$args|"
        commands+=(-- "$v" "${words[@]}")
    done
done
mapfile -t timings < <("${clean_env[@]}" "$spawn" "$runs" "${commands[@]}")
command -v valgrind >/dev/null || echo "(valgrind is not installed: no instruction counts)"

format='%-22s %12s %8s %8s  %12s %8s %8s  %12s %8s %8s\n'
printf '%-22s %-30s  %-30s  %s\n' "" "linked in" shared "shared / linked in"
# shellcheck disable=SC2059 # the format is above
printf "$format" command instructions "RSS KiB" "wall us" instructions "RSS KiB" "wall us" \
    instructions RSS wall
read -r true_us true_rss _ <<<"${timings[0]}"
true_ins=$(instructions /bin/true)
# shellcheck disable=SC2059
printf "$format" /bin/true "$true_ins" "$true_rss" "$true_us" "$true_ins" "$true_rss" "$true_us" \
    1.00 1.00 1.00
for ((k = 0; k < ${#hot[@]}; k++)); do
    IFS='|' read -r -a words <<<"${hot_args[k]}|"
    row=("velk ${hot[k]}")
    values=()
    for ((b = 0; b < 2; b++)); do
        read -r us rss _ <<<"${timings[1 + b * ${#hot[@]} + k]}"
        ins=$(instructions "${velks[b]}" "${words[@]}")
        row+=("$ins" "$rss" "$us")
        values+=("$ins" "$rss" "$us")
    done
    row+=("$(ratio "${values[3]}" "${values[0]}")" "$(ratio "${values[4]}" "${values[1]}")"
        "$(ratio "${values[5]}" "${values[2]}")")
    # shellcheck disable=SC2059
    printf "$format" "${row[@]}"
done
echo "(wall and RSS: medians of $runs runs, each after a /bin/true run; instructions: callgrind, one run)"
echo

printf '%-10s %14s  %s\n' "" "stripped KiB" "shared libraries needed"
names=("linked in" shared)
for ((b = 0; b < 2; b++)); do
    cp "${velks[b]}" "$work/stripped"
    size=n/a
    if command -v strip >/dev/null && strip --strip-all "$work/stripped"; then
        size=$((($(stat -c %s "$work/stripped") + 512) / 1024))
    fi
    needed=$(LC_ALL=C readelf -dW "${velks[b]}" 2>/dev/null |
        sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p' | paste -sd ' ' -)
    printf '%-10s %14s  %s\n' "${names[b]}" "$size" "${needed:-n/a}"
done
