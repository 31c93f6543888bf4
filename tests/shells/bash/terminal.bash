#!/bin/bash
# Terminal-level tests of the bash completion script: an interactive bash
# in tmux, keys typed as a user types them, and what readline made of the
# line read back. Each case of terminal.tsv clears the line, types the case's
# line and keys, then F12, which the shell answers by appending the line
# and cursor to a sync file; once that line is there the keys before it are
# done, and the screen is read.
#
# usage: terminal.bash VELK SOURCE_DIR
set -u
velk=$1 src=$2
here=$(dirname "$(readlink -f "$0")")
# shellcheck source=lib.bash
source "$here/lib.bash"

command -v tmux >/dev/null || skip "needs tmux (Debian: apt-get install tmux; Arch: pacman -S tmux)"
[[ -r /usr/share/bash-completion/bash_completion ]] ||
    skip "needs bash-completion (Debian: apt-get install bash-completion; Arch: pacman -S bash-completion)"

export LC_ALL=C.UTF-8
setup_work "$velk" "$src"
load_cases "$src/tests/shells/scenarios.tsv"
shared=("${CASE_NAMES[@]}")
load_cases "$here/cases.tsv"

# Where the shells find velk: a link that each case points at the stand-in
# or at the real binary.
ln -s "$WORK/bin" "$WORK/cur"
# autoload: installed where bash-completion looks for a command's script.
mkdir -p "$WORK/home" "$WORK/data/bash-completion/completions"
cp "$WORK/velk.bash" "$WORK/data/bash-completion/completions/velk"

# One shell per mode: bc (bash-completion, script sourced), plain (script
# alone), autoload (bash-completion finds the installed script itself).
modes=(bc plain autoload)
for mode in "${modes[@]}"; do
    {
        echo "PS1='\$ '"
        echo "HISTFILE=/dev/null"
        echo "bind 'set bell-style none'"
        [[ $mode != plain ]] && echo "source /usr/share/bash-completion/bash_completion"
        [[ $mode != autoload ]] && echo "source '$WORK/velk.bash'"
        # shellcheck disable=SC2016 # expanded by the shell under test
        printf '__sync() { printf "%%s\\t%%s\\n" "$READLINE_POINT" "$READLINE_LINE" >>%q; }\n' "$WORK/sync.$mode"
        printf '%s\n' "bind -x '\"\\e[24~\": __sync'" "bind '\"\\e[23~\": menu-complete'"
        echo "VELK_TEST_WORD=expanded"
        echo "cd '$WORK/fx'"
        # The first sync line tells whether bash-completion is loaded.
        echo "declare -F _init_completion >/dev/null && echo 'ready bc' >>'$WORK/sync.$mode' || echo 'ready plain' >>'$WORK/sync.$mode'"
    } >"$WORK/rc.$mode"
    : >"$WORK/sync.$mode"
done

TMUX_SOCKET=$WORK/tmux.sock
trap 'tmux_stop; rm -rf "$WORK"' EXIT
for mode in "${modes[@]}"; do
    tmux_session "$mode" 120 40 env -i "HOME=$WORK/home" "PATH=$WORK/cur:/usr/bin:/bin" \
        TERM=tmux-256color LC_ALL=C.UTF-8 "XDG_DATA_HOME=$WORK/data" \
        bash --noprofile --rcfile "$WORK/rc.$mode" -i
done

# Waits until sync file MODE has COUNT lines; sets SYNC_LAST to its last.
declare -A synced=([bc]=0 [plain]=0 [autoload]=0)
wait_sync() {
    WAIT_PANE=$1 wait_lines "$WORK/sync.$1" "$2" || exit 1
}

for mode in "${modes[@]}"; do
    wait_sync "$mode" 1
    expected="bc"
    [[ $mode == plain ]] && expected=plain
    check_equal "$mode shell" "start-up" "ready $expected" "$SYNC_LAST"
    synced[$mode]=1
done

# Runs case NAME in shell MODE: types its line, then KEYS (tmux key names),
# and sets LINE (the line afterwards, encoded), POINT (the cursor, "-" at
# the end of the line) and SCREEN (the pane, lines joined by \n, trailing
# blank lines dropped).
run_case() {
    local name=$1 mode=$2 keys=$3
    prepare_case "$name"
    ln -sfn "$CASE_PATH" "$WORK/cur"
    local k keyargs=()
    for k in $keys; do
        keyargs+=("$k")
    done
    # Clear the line and the screen, type, press the keys, then sync.
    tmx send-keys -t "$mode" C-e C-u C-l \; \
        send-keys -t "$mode" -l "${CASE_LINE[$name]}" \; \
        send-keys -t "$mode" "${keyargs[@]}" F12
    synced[$mode]=$((synced[$mode] + 1))
    wait_sync "$mode" "${synced[$mode]}"
    local point=${SYNC_LAST%%$'\t'*} line=${SYNC_LAST#*$'\t'}
    encode "$line"
    LINE=$REPLY
    POINT=$point
    ((point == ${#line})) && POINT=-
    local screen=() text
    mapfile -t screen < <(tmx capture-pane -p -t "$mode")
    while ((${#screen[@]})) && [[ -z ${screen[-1]} ]]; do
        unset 'screen[-1]'
    done
    printf -v text '%s\n' "${screen[@]}"
    encode "${text%$'\n'}"
    SCREEN=$REPLY
}

declare -A covered=()
while IFS='' read -r row || [[ -n $row ]]; do
    [[ -z $row || $row == '#'* ]] && continue
    split_tabs "$row"
    name=${FIELDS[0]} mode=${FIELDS[1]} keys=${FIELDS[2]}
    if [[ -z ${CASE_LINE[$name]+set} ]]; then
        # A scenario that was renamed or dropped: its row is stale, not wrong.
        echo "note: terminal.tsv names $name, which no scenario has"
        continue
    fi
    covered[$name]=1
    run_case "$name" "$mode" "$keys"
    check_equal "$name ($mode, $keys)" "line" "${FIELDS[3]}" "$LINE"
    check_equal "$name ($mode, $keys)" "cursor" "${FIELDS[4]}" "$POINT"
    [[ ${FIELDS[5]} == - ]] || check_equal "$name ($mode, $keys)" "screen" "${FIELDS[5]}" "$SCREEN"
    # The first request is the one the scenario names; more Tabs ask again.
    mapfile -t log <"$WORK/bin/log"
    if [[ ${CASE_ANSWER[$name]} != @real ]]; then
        check_equal "$name ($mode, $keys)" "request" "${CASE_REQUEST[$name]}" "${log[0]-(none)}"
    fi
done <"$here/terminal.tsv"

# Nothing the program offered was run.
check_equal fixture "files after all cases" "file.log file.txt other.md sub subway with space.txt" \
    "$(cd "$WORK/fx" && echo *)"

for name in "${shared[@]}"; do
    [[ -n ${covered[$name]+set} ]] || fail "$name" "coverage" "a row in terminal.tsv" "none"
done

finish
