# Helpers shared by the bash completion drivers; sourced, not run. The
# helpers of every bash-written driver are in ../lib.bash, sourced here.
# shellcheck shell=bash disable=SC2034 # the drivers read what these set
# shellcheck source=../lib.bash
source "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/../lib.bash"

# Makes WORK (removed on exit) holding:
#   bin/   the stand-in as "velk", with its "answer" and "log"
#   real/  "velk", a link to the real binary
#   fx/    the scenarios' working directory
#   velk.bash  the script the binary writes
setup_work() {
    local velk=$1
    # The tests set these themselves where they need them.
    unset BASH_COMP_DEBUG_FILE VELK_COMPLETION_DESCRIPTIONS VELK_ACTIVE_HELP \
        CLI_COMPLETION_DESCRIPTIONS CLI_ACTIVE_HELP
    # As readline has it in an interactive bash that never assigned it: "@"
    # is listed outside one, but no word breaks there until it is assigned.
    COMP_WORDBREAKS=$' \t\n"\'><=;|&(:'
    WORK=$(mktemp -d "${TMPDIR:-/tmp}/velk-bash.XXXXXX")
    # shellcheck disable=SC2064 # WORK is fixed from here on
    trap "rm -rf '$WORK'" EXIT
    install_stand_in "$WORK/bin"
    mkdir -p "$WORK/real"
    ln -s "$(readlink -f "$velk")" "$WORK/real/velk"
    make_fixture "$WORK/fx"
    "$velk" completion bash >"$WORK/velk.bash" || {
        echo "velk completion bash failed" >&2
        exit 2
    }
}

# Gets case NAME ready to run: the stand-in's answer written and its log
# emptied, or, for an answer of "@real", nothing to write, and for "@asis"
# the answer file left as the driver wrote it (for bytes that a field cannot
# hold). Sets CASE_PATH to the directory whose velk answers.
prepare_case() {
    local name=$1
    : >"$WORK/bin/log"
    if [[ ${CASE_ANSWER[$name]} == @real ]]; then
        CASE_PATH=$WORK/real
    elif [[ ${CASE_ANSWER[$name]} == @asis ]]; then
        CASE_PATH=$WORK/bin
    else
        printf '%s' "${CASE_ANSWER[$name]}" >"$WORK/bin/answer"
        CASE_PATH=$WORK/bin
    fi
}

# Checks the stand-in's log for case NAME: the first request is the
# expected one (EXPECTED, or the shared one when EXPECTED is "="), and there
# are COUNT requests in all; none when the expected request is "(none)".
check_request() {
    local name=$1 expected=$2 count=$3 log=()
    [[ ${CASE_ANSWER[$name]} == @real ]] && return
    [[ $expected == = ]] && expected=${CASE_REQUEST[$name]}
    [[ $expected == "(none)" ]] && count=0
    mapfile -t log <"$WORK/bin/log"
    check_equal "$name" "request" "$expected" "${log[0]-(none)}"
    check_equal "$name" "number of requests" "$count" "${#log[@]}"
}

# Splits LINE as readline does for completion (at white space; a run of
# word-break characters other than quotes is a word of its own; a backslash
# keeps the next character in the word, and quotes and $(...), ${...} and
# `...` what they enclose) and
# sets COMP_WORDS and COMP_CWORD for a cursor at POINT, as bash picks the
# word: the one that starts at the cursor, else the one the cursor is in or
# at the end of; in white space, the word right after the cursor, or a new
# empty word there when more white space follows the cursor.
split_line() {
    local line=$1 point=$2 i c kind="" ck word="" breaks='><=;|&(:'
    local -a starts=() ends=()
    COMP_WORDS=()
    COMP_CWORD=-1
    for ((i = 0; i <= ${#line}; i++)); do
        c=${line:i:1}
        if ((i == ${#line})) || [[ $c == [[:space:]] ]]; then
            ck=space
        elif [[ $breaks == *"$c"* ]]; then
            ck="break"
        else
            ck=word
        fi
        if [[ -n $word && $ck != "$kind" ]]; then
            COMP_WORDS+=("$word")
            ends+=("$i")
            word=""
        fi
        [[ $ck == space ]] && continue
        [[ -z $word ]] && starts+=("$i")
        if [[ $c == "\\" ]]; then
            word+=$c${line:i+1:1}
            ((++i))
        elif [[ $c == '$' && ${line:i+1:1} == [\(\{] || $c == '`' ]]; then
            # A substitution, breaks and all, belongs to the word too.
            local open=${line:i+1:1} close=')' depth=0 j
            [[ $open == '{' ]] && close='}'
            for ((j = i + 1; j < ${#line}; j++)); do
                if [[ $c == '`' ]]; then
                    ((j > i)) && [[ ${line:j:1} == '`' ]] && break
                elif [[ ${line:j:1} == "$open" ]]; then
                    ((++depth))
                elif [[ ${line:j:1} == "$close" ]] && ((--depth == 0)); then
                    break
                fi
            done
            word+=${line:i:j-i+1}
            ((i = j))
        elif [[ $c == [\"\'] ]]; then
            # A quoted part, breaks and all, belongs to the word.
            local rest=${line:i+1}
            if [[ $rest == *"$c"* ]]; then
                local after=${rest#*"$c"}
                word+=$c${rest%%"$c"*}$c
                ((i += ${#rest} - ${#after}))
            else
                word+=$c$rest
                ((i += ${#rest}))
            fi
        else
            word+=$c
        fi
        kind=$ck
    done
    for i in "${!starts[@]}"; do
        ((starts[i] == point)) && COMP_CWORD=$i && return
    done
    for i in "${!starts[@]}"; do
        ((starts[i] < point && point <= ends[i])) && COMP_CWORD=$i && return
    done
    for i in "${!starts[@]}"; do
        if ((starts[i] > point)); then
            if ((starts[i] > point + 1)); then
                COMP_WORDS=("${COMP_WORDS[@]:0:i}" "" "${COMP_WORDS[@]:i}")
            fi
            COMP_CWORD=$i
            return
        fi
    done
    COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
}
