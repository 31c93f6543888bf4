#!/bin/bash
# Function-level tests of the bash completion script: every case of
# function.tsv calls the completion function as readline would after a Tab,
# and compares COMPREPLY, the compopt calls, what the function printed and
# the request the program got. It also checks that a completion leaves no
# variable or function behind and writes nothing on standard error, that
# every shared scenario has a case, and the debug log.
#
# usage: function.bash VELK SOURCE_DIR MODE
#   MODE bc:    with bash-completion loaded, the way users run it
#   MODE plain: without it; the script then splits the line itself
set -u
velk=$1 src=$2 mode=$3
here=$(dirname "$(readlink -f "$0")")
# shellcheck source=lib.bash
source "$here/lib.bash"

export LC_ALL=C.UTF-8
setup_work "$velk" "$src"
load_cases "$src/tests/shells/scenarios.tsv" "$here/cases.tsv"

case $mode in
    bc)
        [[ -r /usr/share/bash-completion/bash_completion ]] ||
            skip "needs bash-completion (Debian: apt-get install bash-completion; Arch: pacman -S bash-completion)"
        # shellcheck source=/dev/null
        source /usr/share/bash-completion/bash_completion
        ;;
    plain)
        if declare -F _init_completion >/dev/null; then
            echo "bash-completion is loaded in plain mode" >&2
            exit 2
        fi
        ;;
    *)
        echo "unknown mode $mode" >&2
        exit 2
        ;;
esac
# shellcheck source=/dev/null
source "$WORK/velk.bash"

# The real compopt works only inside a completion that readline started:
# record the calls instead.
COMPOPT_CALLS=()
# shellcheck disable=SC2317 # called by the script
compopt() {
    local IFS=' '
    COMPOPT_CALLS+=("$*")
}

# Everything a completion could leave behind, less what the shell or this
# driver changes anyway (BASH_REMATCH and COMP_WORDBREAKS are the shell's,
# and appear on first use).
ignored='^declare -[-a-zA-Z]+ (COMPREPLY|COMPOPT_CALLS|BASH_REMATCH|COMP_WORDBREAKS|_|BASH_ARGC|BASH_ARGV|BASH_LINENO|BASH_SOURCE|FUNCNAME|BASH_COMMAND|PIPESTATUS|LINENO|RANDOM|SRANDOM|SECONDS|EPOCHREALTIME|EPOCHSECONDS|BASHPID|BASH_SUBSHELL)(=|$)'
state() {
    declare -p | grep -Ev "$ignored"
    declare -F
    set -o
    shopt
}

# Runs the completion of case NAME with SETTINGS (type=N or type=none for a
# bash without completion types, columns=N, point=N, locale=NAME for
# LC_ALL, sort to compare file names, which come in directory order, and
# bc or plain, which the caller reads) and sets REPLIES, OPTIONS and PRINTED
# in the table's form.
complete_case() {
    local name=$1 settings=$2 type=9 columns=80 point setting sort=0
    local line=${CASE_LINE[$name]} LC_ALL=$LC_ALL
    point=${#line}
    for setting in $settings; do
        case $setting in
            type=*) type=${setting#*=} ;;
            columns=*) columns=${setting#*=} ;;
            point=*) point=${setting#*=} ;;
            locale=*) LC_ALL=${setting#*=} ;;
            sort) sort=1 ;;
            bc | plain | -) ;;
            *) echo "unknown setting $setting" >&2 && exit 2 ;;
        esac
    done
    prepare_case "$name"
    PATH=$CASE_PATH:$BASE_PATH
    split_line "$line" "$point"
    COMP_LINE=$line
    COMP_POINT=$point
    COMP_TYPE=$type
    [[ $type == none ]] && unset COMP_TYPE
    COMP_KEY=9
    COLUMNS=$columns
    COMPREPLY=()
    COMPOPT_CALLS=()

    local err=""
    state >"$WORK/before"
    __start_velk >"$WORK/printed" 2>"$WORK/err"
    state >"$WORK/after"
    check_equal "$name" "state left behind" "" "$(diff "$WORK/before" "$WORK/after")"
    IFS='' read -r -d '' err <"$WORK/err"
    check_equal "$name" "standard error" "" "$err"

    local reply joined=() replies=("${COMPREPLY[@]}")
    if ((sort && ${#replies[@]})); then
        mapfile -t replies < <(printf '%s\n' "${replies[@]}" | sort)
    fi
    for reply in "${replies[@]}"; do
        encode "$reply"
        joined+=("$REPLY")
    done
    REPLIES=-
    if ((${#joined[@]})); then
        printf -v REPLIES ' | %s' "${joined[@]}"
        REPLIES=${REPLIES:3}
    fi
    OPTIONS=-
    if ((${#COMPOPT_CALLS[@]})); then
        printf -v OPTIONS ', %s' "${COMPOPT_CALLS[@]}"
        OPTIONS=${OPTIONS:2}
    fi
    PRINTED=""
    IFS='' read -r -d '' PRINTED <"$WORK/printed"
    encode "$PRINTED"
    PRINTED=${REPLY:--}
}

BASE_PATH=$PATH
# For variable-on-line: the script expands the line as the shell would.
# shellcheck disable=SC2034
VELK_TEST_WORD=expanded
PS1='$(echo p)> '
cd "$WORK/fx" || exit 2

# Run the table; remember which cases it covers.
declare -A covered=()
while IFS='' read -r row || [[ -n $row ]]; do
    [[ -z $row || $row == '#'* ]] && continue
    split_tabs "$row"
    name=${FIELDS[0]}
    # A row for the other mode only.
    [[ " ${FIELDS[1]} " == *" "@(bc|plain)" "* && " ${FIELDS[1]} " != *" $mode "* ]] && continue
    if [[ -z ${CASE_LINE[$name]+set} ]]; then
        # A scenario that was renamed or dropped: its row is stale, not wrong.
        echo "note: function.tsv names $name, which no scenario has"
        continue
    fi
    covered[$name]=1
    complete_case "$name" "${FIELDS[1]}"
    check_equal "$name [${FIELDS[1]}]" "replies" "${FIELDS[2]}" "$REPLIES"
    check_equal "$name [${FIELDS[1]}]" "compopt" "${FIELDS[3]}" "$OPTIONS"
    check_equal "$name [${FIELDS[1]}]" "printed" "${FIELDS[4]}" "$PRINTED"
    check_request "$name" "${FIELDS[5]}" 1
    # Nothing the program offers is ever run by the script.
    check_equal "$name" "fixture untouched" "file.log file.txt other.md sub subway with space.txt" "$(echo *)"
done <"$here/function.tsv"

for name in "${CASE_NAMES[@]}"; do
    [[ -n ${covered[$name]+set} ]] || fail "$name" "coverage" "a row in function.tsv" "none"
done

# The debug log: the script's lines are appended to the file named by
# BASH_COMP_DEBUG_FILE, and nothing is written when it is unset or empty.
debuglog=$WORK/debug.log
echo "earlier line" >"$debuglog"
BASH_COMP_DEBUG_FILE=$debuglog complete_case subcommand-prefix -
mapfile -t lines <"$debuglog"
check_equal debug-log "first line kept" "earlier line" "${lines[0]}"
check_equal debug-log "request logged" 1 "$(grep -c '^Calling velk __complete ins$' "$debuglog")"
check_equal debug-log "directive logged" 1 "$(grep -c '^The completion directive is: 4$' "$debuglog")"
rm -f "$debuglog"
for value in unset ""; do
    mkdir "$WORK/quiet"
    cd "$WORK/quiet" || exit 2
    if [[ $value == unset ]]; then
        unset BASH_COMP_DEBUG_FILE
        complete_case subcommand-prefix -
    else
        BASH_COMP_DEBUG_FILE=$value complete_case subcommand-prefix -
    fi
    check_equal "debug-log ($value)" "files written" "" "$(ls -A "$WORK/quiet")"
    check_equal "debug-log ($value)" "reply still there" "install" "$REPLIES"
    cd "$WORK/fx" && rm -rf "$WORK/quiet"
done

# A log that cannot be opened is skipped without a word on the terminal.
BASH_COMP_DEBUG_FILE=$WORK/missing/debug.log complete_case subcommand-prefix -
check_equal debug-log-missing "reply still there" "install" "$REPLIES"

# With the real program the log also gets its own error lines.
BASH_COMP_DEBUG_FILE=$debuglog complete_case real-unknown-command -
check_equal debug-log-real "program's error line" 1 \
    "$(grep -c '^\[Debug\] \[Error\] unable to find a command for arguments: \[foo\]$' "$debuglog")"
check_equal debug-log-real "script's line" 1 "$(grep -cE "^Calling velk __complete foo +''$" "$debuglog")"

# A NUL byte in the answer, which no table field can hold: dropped, and
# bash's warning about it kept off the terminal (complete_case checks that
# standard error stays empty).
CASE_LINE[nul-byte]="velk ins" CASE_ANSWER[nul-byte]=@asis CASE_REQUEST[nul-byte]="__complete ins"
printf 'inst\0all\tinstalls a package\n:4\n' >"$WORK/bin/answer"
complete_case nul-byte -
check_equal nul-byte "replies" "install" "$REPLIES"
check_request nul-byte = 1

# One process per Tab press: the request's subshell becomes the program
# (its parent is this shell), unless the program word names an alias or a
# function, which only the shell can run.
cp "$WORK/bin/velk" "$WORK/stand-in"
# shellcheck disable=SC2016 # the stand-in expands $PPID itself
printf '#!/bin/bash\necho "$PPID" >%q\nprintf "install\\n:4\\n"\n' "$WORK/ppid" >"$WORK/bin/velk"
CASE_LINE[one-process]="velk ins" CASE_ANSWER[one-process]=@asis CASE_REQUEST[one-process]=-
complete_case one-process -
check_equal one-process "replies" "install" "$REPLIES"
check_equal one-process "the program's parent" "$$" "$(cat "$WORK/ppid" 2>&1)"
mv -f "$WORK/stand-in" "$WORK/bin/velk"
# shellcheck disable=SC2317 # called by the script
velk() { command velk --via-function "$@"; }
complete_case subcommand-prefix -
check_equal program-function "request" "--via-function __complete ins" "$(cat "$WORK/bin/log")"
unset -f velk
shopt -s expand_aliases
alias velk='velk --via-alias'
complete_case subcommand-prefix -
check_equal program-alias "request" "--via-alias __complete ins" "$(cat "$WORK/bin/log")"
unalias velk
shopt -u expand_aliases

# Globs and brace expansions on the line reach the program as typed, however
# much they would expand to: two million words, or 2^24 of 48 bytes each.
braces=""
for ((i = 0; i < 24; i++)); do braces+="{a,b}"; done
printf -v request '__complete install %q' "{1..2000000}"
CASE_LINE[brace-range]="velk install {1..2000000}" CASE_ANSWER[brace-range]=$':4\n'
CASE_REQUEST[brace-range]=$request
printf -v request "__complete install %q ''" "$braces"
CASE_LINE[brace-product]="velk install $braces " CASE_ANSWER[brace-product]=$':4\n'
CASE_REQUEST[brace-product]=$request
for name in brace-range brace-product; do
    bounded complete_case "$name" - >/dev/null 2>&1
    check_request "$name" = 1
done

finish
