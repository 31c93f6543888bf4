# Helpers shared by the bash completion drivers; sourced, not run.
# shellcheck shell=bash disable=SC2034 # the drivers read what these set
# The drivers report through check/pass/fail and end with `finish`, which
# prints "N passed, N failed" and sets the exit status (77: skipped).

PASSED=0
FAILED=0

# Skips the whole driver, with the reason on standard output.
skip() {
    echo "SKIP: $*"
    exit 77
}

pass() {
    PASSED=$((PASSED + 1))
}

# fail CASE WHAT EXPECTED ACTUAL
fail() {
    FAILED=$((FAILED + 1))
    printf 'FAIL %s: %s\n  expected: %s\n  actual:   %s\n' "$1" "$2" "$3" "$4"
}

# check CASE WHAT EXPECTED ACTUAL
check() {
    if [[ $3 == "$4" ]]; then
        pass
    else
        fail "$@"
    fi
}

finish() {
    echo "$PASSED passed, $FAILED failed"
    ((FAILED == 0))
    exit
}

# Sets REPLY to FIELD with \t, \n and \\ turned into tab, newline, backslash,
# and \xHH into the control character with that hex code, 01 to 1f or 7f
# (the bash tables' own extension, for answers that hold one).
decode() {
    local in=$1 out="" i c
    for ((i = 0; i < ${#in}; i++)); do
        c=${in:i:1}
        if [[ $c == "\\" ]] && ((i + 1 < ${#in})); then
            case ${in:i+1:1} in
                t) out+=$'\t' && ((++i)) && continue ;;
                n) out+=$'\n' && ((++i)) && continue ;;
                "\\") out+="\\" && ((++i)) && continue ;;
                x)
                    if [[ ${in:i+2:2} == @(0[1-9a-fA-F]|1[0-9a-fA-F]|7[fF]) ]]; then
                        printf -v c %b "\\x${in:i+2:2}"
                        out+=$c
                        ((i += 3))
                        continue
                    fi
                    ;;
            esac
        fi
        out+=$c
    done
    REPLY=$out
}

# The reverse of decode.
encode() {
    local s=${1//"\\"/"\\\\"} out="" i c
    s=${s//$'\t'/'\t'}
    s=${s//$'\n'/'\n'}
    if [[ $s == *[[:cntrl:]]* ]]; then
        for ((i = 0; i < ${#s}; i++)); do
            c=${s:i:1}
            [[ $c == [[:cntrl:]] ]] && printf -v c '\\x%02x' "'$c"
            out+=$c
        done
        s=$out
    fi
    REPLY=$s
}

# Sets FIELDS to the tab-separated fields of ROW (empty fields kept).
split_tabs() {
    local row=$1
    FIELDS=()
    while [[ $row == *$'\t'* ]]; do
        FIELDS+=("${row%%$'\t'*}")
        row=${row#*$'\t'}
    done
    FIELDS+=("$row")
}

# Reads scenario files (name, typed line, answer, request) into CASE_LINE,
# CASE_ANSWER and CASE_REQUEST, decoded, and their names in order into
# CASE_NAMES.
declare -A CASE_LINE=() CASE_ANSWER=() CASE_REQUEST=()
CASE_NAMES=()
load_cases() {
    local file row
    for file; do
        while IFS='' read -r row || [[ -n $row ]]; do
            [[ -z $row || $row == '#'* ]] && continue
            split_tabs "$row"
            if ((${#FIELDS[@]} != 4)); then
                echo "bad row in $file: $row" >&2
                exit 2
            fi
            CASE_NAMES+=("${FIELDS[0]}")
            decode "${FIELDS[1]}" && CASE_LINE[${FIELDS[0]}]=$REPLY
            decode "${FIELDS[2]}" && CASE_ANSWER[${FIELDS[0]}]=$REPLY
            CASE_REQUEST[${FIELDS[0]}]=${FIELDS[3]}
        done <"$file"
    done
}

# Makes WORK (removed on exit) holding:
#   bin/   the stand-in as "velk", with its "answer" and "log"
#   real/  "velk", a link to the real binary
#   fx/    the scenarios' working directory
#   velk.bash  the script the binary writes
setup_work() {
    local velk=$1 src=$2
    # The tests set these themselves where they need them.
    unset BASH_COMP_DEBUG_FILE VELK_COMPLETION_DESCRIPTIONS VELK_ACTIVE_HELP \
        CLI_COMPLETION_DESCRIPTIONS CLI_ACTIVE_HELP
    WORK=$(mktemp -d "${TMPDIR:-/tmp}/velk-bash.XXXXXX")
    # shellcheck disable=SC2064 # WORK is fixed from here on
    trap "rm -rf '$WORK'" EXIT
    mkdir -p "$WORK/bin" "$WORK/real" "$WORK/fx/sub" "$WORK/fx/subway"
    cp "$src/tests/shells/stand-in" "$WORK/bin/velk"
    chmod +x "$WORK/bin/velk"
    ln -s "$(readlink -f "$velk")" "$WORK/real/velk"
    : >"$WORK/fx/file.txt"
    : >"$WORK/fx/file.log"
    : >"$WORK/fx/other.md"
    : >"$WORK/fx/with space.txt"
    : >"$WORK/fx/sub/inner.txt"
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
    check "$name" "request" "$expected" "${log[0]-(none)}"
    check "$name" "number of requests" "$count" "${#log[@]}"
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
        elif [[ $c == '$' && ${line:i+1:1} == [\({] || $c == '`' ]]; then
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
