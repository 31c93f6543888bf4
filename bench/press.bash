#!/bin/bash
# One bash, bash-completion loaded, velk's script and git's own completion
# sourced: PRESSES Tab presses on "velk ins" and on "git che", alternating,
# each completion function called as readline calls it. Prints the median
# time of one press in microseconds for velk, then for git.
#
# usage: press.bash PRESSES   (velk and git on PATH, in a git repository)
set -u
presses=$1
# shellcheck source=/dev/null
source /usr/share/bash-completion/bash_completion
# shellcheck source=/dev/null
source <(velk completion bash)
# shellcheck source=/dev/null
source /usr/share/bash-completion/completions/git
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

velk_function=$(complete -p velk | awk '{print $(NF - 1)}')
git_function=$(complete -p git | awk '{print $(NF - 1)}')
# Once each first: caches either script keeps are filled.
press "$velk_function" velk ins
[[ ${COMPREPLY[*]} == install ]] || { echo "velk ins completes to: ${COMPREPLY[*]}" >&2; exit 1; }
press "$git_function" git che
[[ ${COMPREPLY[*]} == *checkout* ]] || { echo "git che completes to: ${COMPREPLY[*]}" >&2; exit 1; }

velk_times=() git_times=()
for ((i = 0; i < presses; i++)); do
    press "$velk_function" velk ins
    velk_times+=("$REPLY")
    press "$git_function" git che
    git_times+=("$REPLY")
done
median() {
    printf '%s\n' "$@" | sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'
}
median "${velk_times[@]}"
median "${git_times[@]}"
