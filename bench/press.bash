#!/bin/bash
# One bash with velk's script sourced, each completion function called as
# readline calls it, PRESSES times, alternating with what it is compared
# with; prints the median time of one press in microseconds, then that of
# the other.
#
# usage: press.bash PRESSES           (velk and git on PATH, in a git repository)
#   bash-completion loaded and git's own completion sourced: a Tab press on
#   "velk ins", then one on "git che".
# usage: press.bash PRESSES floor bc|plain   (velk on PATH)
#   with bash-completion loaded (bc) or without it (plain): a Tab press on
#   "velk ins", then the command substitution that runs the request alone,
#   $(exec velk __complete ins), in the same bash: the floor of one fork.
set -u
presses=$1 against=${2:-git} mode=${3:-bc}
if [[ $mode == bc ]]; then
    # shellcheck source=/dev/null
    source /usr/share/bash-completion/bash_completion
fi
# shellcheck source=/dev/null
source <(velk completion bash)
if [[ $against == git ]]; then
    # shellcheck source=/dev/null
    source /usr/share/bash-completion/completions/git
fi
# compopt works only inside a completion that readline started.
compopt() { :; }

# press FUNCTION WORD...: one completion of the words, the cursor after the
# last; sets REPLY to the microseconds it took.
press() {
    local function=$1 start end
    shift
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="$*"
    COMP_POINT=${#COMP_LINE}
    COMP_TYPE=9 COMP_KEY=9 COMPREPLY=()
    start=${EPOCHREALTIME/./}
    "$function" "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    end=${EPOCHREALTIME/./}
    REPLY=$((end - start))
}

# The request alone, as the script runs it on this line; sets REPLY as
# press does.
floor() {
    local start end out
    start=${EPOCHREALTIME/./}
    out=$(exec velk __complete ins 2>/dev/null)
    end=${EPOCHREALTIME/./}
    [[ $out == install* ]] || { echo "velk __complete ins answers: $out" >&2; exit 1; }
    REPLY=$((end - start))
}

velk_function=$(complete -p velk | awk '{print $(NF - 1)}')
# Once each first: caches either script keeps are filled.
press "$velk_function" velk ins
[[ ${COMPREPLY[*]} == install ]] || { echo "velk ins completes to: ${COMPREPLY[*]}" >&2; exit 1; }
if [[ $against == git ]]; then
    git_function=$(complete -p git | awk '{print $(NF - 1)}')
    press "$git_function" git che
    [[ ${COMPREPLY[*]} == *checkout* ]] || { echo "git che completes to: ${COMPREPLY[*]}" >&2; exit 1; }
    other() { press "$git_function" git che; }
else
    floor
    other() { floor; }
fi

velk_times=() other_times=()
for ((i = 0; i < presses; i++)); do
    press "$velk_function" velk ins
    velk_times+=("$REPLY")
    other
    other_times+=("$REPLY")
done
median() {
    printf '%s\n' "$@" | sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'
}
median "${velk_times[@]}"
median "${other_times[@]}"
