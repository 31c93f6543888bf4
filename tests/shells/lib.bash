# Helpers shared by the completion-test drivers written in bash (bash/*.bash,
# fish/driver.bash, powershell/run.sh and terminal.sh); sourced, not run.
# shellcheck shell=bash disable=SC2034 # the drivers read what these set
#
# A driver reports through check_equal (the actual text is the expected
# one), check_silent (a command succeeds and prints nothing), pass and fail,
# and ends with `finish`, which prints "N passed, N failed" and exits 1 on
# any failure. `skip` ends it with status 77, which ctest counts as skipped.

SHELLS_DIR=$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")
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

# fail LABEL [DETAIL...]: one failure, each detail on a line of its own.
fail() {
    FAILED=$((FAILED + 1))
    printf 'FAIL: %s\n' "$1"
    shift
    (($#)) && printf '    %s\n' "$@"
    return 0
}

# check_equal LABEL EXPECTED ACTUAL, or check_equal CASE WHAT EXPECTED ACTUAL.
check_equal() {
    if (($# == 4)); then
        set -- "$1: $2" "$3" "$4"
    fi
    if [[ $2 == "$3" ]]; then
        pass
    else
        fail "$1" "expected: ${2@Q}" "actual:   ${3@Q}"
    fi
}

# check_silent LABEL COMMAND...: passes when COMMAND succeeds and prints
# nothing; otherwise what it printed is the detail.
check_silent() {
    local label=$1 out
    shift
    if out=$("$@" 2>&1) && [[ -z $out ]]; then
        pass
    else
        local lines=()
        mapfile -t lines <<<"$out"
        fail "$label" "${lines[@]}"
    fi
}

# bounded COMMAND...: runs COMMAND in a subshell whose memory (512 MiB of
# address space) and CPU time (20 s) are bounded: for a Tab press on a line
# that would be huge if the shell expanded it, so that such a press fails
# within the bound instead of taking the machine. A safety limit on the
# test, not a measure of speed.
bounded() {
    (ulimit -v 524288 -t 20 && "$@")
}

finish() {
    echo "$PASSED passed, $FAILED failed"
    ((FAILED == 0))
    exit
}

# Sets REPLY to FIELD with \t, \n and \\ turned into tab, newline, backslash,
# and \xHH into the control character with that hex code, 01 to 1f or 7f
# (the bash tables' own extension, for answers that hold one). Any other
# backslash stays.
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

# Reads scenario files (name, typed line, answer, request; see
# scenarios.tsv) into CASE_LINE, CASE_ANSWER (both decoded) and CASE_REQUEST
# (as written), and their names in file order into CASE_NAMES.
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

# make_fixture DIR: the scenarios' working directory, as scenarios.tsv
# describes it.
make_fixture() {
    mkdir -p "$1/sub" "$1/subway"
    : >"$1/file.txt"
    : >"$1/file.log"
    : >"$1/other.md"
    : >"$1/with space.txt"
    : >"$1/sub/inner.txt"
}

# install_stand_in DIR: the stand-in as DIR/velk, which answers from
# DIR/answer and logs its requests to DIR/log.
install_stand_in() {
    mkdir -p "$1"
    cp "$SHELLS_DIR/stand-in" "$1/velk"
    chmod +x "$1/velk"
}

# --- tmux -------------------------------------------------------------------
# Every driver runs its own tmux server on the socket TMUX_SOCKET, with no
# configuration and no status line.
TMUX_SOCKET=
tmx() {
    tmux -S "$TMUX_SOCKET" "$@"
}

# tmux_session NAME COLUMNS ROWS COMMAND...: a detached session running
# COMMAND (the first one starts the server, without configuration of the
# user's and without a status line).
tmux_session() {
    local name=$1 columns=$2 rows=$3
    shift 3
    echo "set-option -g status off" >"$TMUX_SOCKET.conf"
    tmx -u -f "$TMUX_SOCKET.conf" new-session -d -s "$name" -x "$columns" -y "$rows" "$@"
}

# Ends the server and waits until its process is gone, so that nothing of
# the run is left behind.
tmux_stop() {
    [[ -n $TMUX_SOCKET && -S $TMUX_SOCKET ]] || return 0
    local pid i
    pid=$(tmx display-message -p '#{pid}' 2>/dev/null)
    tmx kill-server 2>/dev/null
    for ((i = 0; i < 1000; i++)); do
        if [[ -z $pid ]] || ! kill -0 "$pid" 2>/dev/null; then
            break
        fi
        sleep 0.02
    done
}

# wait_lines FILE COUNT [SECONDS]: waits until FILE has at least COUNT lines
# (the shell under test appends one per key it handled); sets SYNC_LAST to
# line COUNT. Fails after SECONDS (30), printing the screen of the session
# named in WAIT_PANE, when set.
wait_lines() {
    local file=$1 count=$2 deadline=$((SECONDS + ${3:-30})) lines=()
    while :; do
        mapfile -t lines <"$file"
        ((${#lines[@]} >= count)) && break
        if ((SECONDS > deadline)); then
            echo "no line $count in $file after ${3:-30} s${WAIT_PANE:+; the screen:}" >&2
            [[ -n ${WAIT_PANE-} ]] && tmx capture-pane -p -t "$WAIT_PANE" >&2
            return 1
        fi
        sleep 0.02
    done
    SYNC_LAST=${lines[count - 1]}
}
