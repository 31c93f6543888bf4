#!/usr/bin/env bash
# Runs velk's fish completion script in a real fish.
#
#   bash driver.bash VELK SOURCE_DIR LEVEL
#
# LEVEL is one of
#   functions  every scenario (those of ../scenarios.tsv that every shell's driver runs, and
#              those of scenarios.tsv beside this file that only this one runs) through
#              `complete -C` in one fish that sourced the script: the candidates fish
#              offers, the request, the cached answer forgotten after
#   terminal   every scenario in an interactive fish inside tmux that autoloads the script
#              from vendor_completions.d: the line after a real Tab key, the screen
#   script     the script as text and as loaded: --no-descriptions, loading, global state,
#              other completions for velk replaced, the debug log, the user's completions
#              folder
#   real       a few lines completed through the real velk binary
#
# Expected results per scenario are in expected.tsv beside this file. With DRIVER_PRINT=1
# the actual results are printed in that file's format as well.
# The fish code handed to fish stays in single quotes on purpose.
# shellcheck disable=SC2016
set -u -o pipefail

velk=$(readlink -f "${1:?velk binary}")
src=$(readlink -f "${2:?source directory}")
level=${3:?level}
here=$src/tests/shells/fish
# The scenarios that every shell's driver runs, then those that only this one runs.
scenarios=("$src/tests/shells/scenarios.tsv" "$here/scenarios.tsv")

# shellcheck source=../lib.bash
source "$src/tests/shells/lib.bash"
timeout_s=20

tmp=$(mktemp -d "${TMPDIR:-/tmp}/velk-fish.XXXXXX") || exit 1
bin=$tmp/bin work=$tmp/work home=$tmp/home
script=$tmp/velk.fish rec=$tmp/record sync=$tmp/sync
TMUX_SOCKET=$tmp/tmux.sock
mkdir -p "$home"
make_fixture "$work"
install_stand_in "$bin"
"$velk" completion fish >"$script" || { echo "velk completion fish failed" >&2; exit 1; }

# A home of its own for every fish: no user or system configuration, no man-page scan.
export XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache
mkdir -p "$XDG_CONFIG_HOME/fish" "$XDG_DATA_HOME/fish/generated_completions" "$XDG_CACHE_HOME"
fish_env=(env -i HOME="$home" PATH="$bin:/usr/bin:/bin" LANG=C.UTF-8
    XDG_CONFIG_HOME="$XDG_CONFIG_HOME" XDG_DATA_HOME="$XDG_DATA_HOME"
    XDG_CACHE_HOME="$XDG_CACHE_HOME")

cleanup() {
    tmux_stop
    rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

# The scenarios, by the names the levels below use.
names=()
declare -A typed answer request
load_scenarios() {
    local name
    load_cases "${scenarios[@]}"
    names=("${CASE_NAMES[@]}")
    for name in "${names[@]}"; do
        typed[$name]=${CASE_LINE[$name]}
        answer[$name]=${CASE_ANSWER[$name]}
        request[$name]=${CASE_REQUEST[$name]}
    done
}

# expected.tsv: name, offered, line after Tab, screen, request, why.
declare -A e_offered e_line e_screen e_request
load_expected() {
    local line
    while IFS= read -r line; do
        [[ -z $line || $line == \#* ]] && continue
        split_tabs "$line"
        e_offered[${FIELDS[0]}]=${FIELDS[1]-}
        decode "${FIELDS[2]-}"; e_line[${FIELDS[0]}]=$REPLY
        decode "${FIELDS[3]-}"; e_screen[${FIELDS[0]}]=$REPLY
        e_request[${FIELDS[0]}]=${FIELDS[4]-}
    done <"$here/expected.tsv"
}

# The request log of the stand-in, its lines joined by " ;; ".
read_log() {
    local -a lines
    mapfile -t lines <"$bin/log"
    local IFS=$'\x1f'
    REPLY=${lines[*]}
    REPLY=${REPLY//$'\x1f'/ ;; }
}

# Candidates as `complete -C` prints them, joined by " | ", tabs written \t.
read_offered() {
    local -a lines
    mapfile -t lines <"$1"
    local line out=
    for line in "${lines[@]}"; do
        encode "$line"
        out+=${out:+ | }$REPLY
    done
    REPLY=$out
}

set_answer() {
    printf '%s' "$1" >"$bin/answer"
    : >"$bin/log"
}

# complete_all DIR SCRIPT_LOADING NAME...: runs `complete -C` on each scenario's typed line
# in one fish. Leaves in DIR/NAME/ the candidates (offered), the request log (log), and
# "leaked" when the cached answer outlived the completion.
complete_all() {
    local dir=$1 load=$2 name
    shift 2
    for name in "$@"; do
        mkdir -p "$dir/$name"
        printf '%s' "${answer[$name]}" >"$dir/$name/answer"
        printf '%s' "${typed[$name]}" >"$dir/$name/typed"
    done
    (cd "$work" && "${fish_env[@]}" fish --no-config -c '
        set -l bin $argv[1]
        eval $argv[2]
        for dir in $argv[3..-1]
            cp $dir/answer $bin/answer
            printf "" >$bin/log
            complete -C (cat $dir/typed) >$dir/offered
            cp $bin/log $dir/log
            if set -q __velk_perform_completion_once_result
                echo leaked >$dir/leaked
            end
        end
    ' "$bin" "$load" "${@/#/$dir/}")
}

# --- fish in tmux ------------------------------------------------------------------------
term_sync=0
# term_start: an interactive fish in tmux whose key F12 reports the line (and cursor) and F11
# clears line and screen; each writes the next number to the sync file.
term_start() {
    cat >"$XDG_CONFIG_HOME/fish/config.fish" <<EOF
set -g fish_greeting
set -g fish_autosuggestion_enabled 0
function fish_prompt; printf '> '; end
function fish_right_prompt; end
function fish_title; end
set -g __sync 0
function __report
    printf 'L\t%s\n' (commandline) >>$rec
    printf 'C\t%s\n' (commandline -C) >>$rec
    echo "SYNC \$__sync" >>$sync
    set __sync (math \$__sync + 1)
end
function __reset
    commandline -f cancel
    commandline -r ''
    printf '\e[H\e[2J'
    commandline -f repaint
    echo "SYNC \$__sync" >>$sync
    set __sync (math \$__sync + 1)
end
bind \e\[24~ __report
bind \e\[23~ __reset
echo READY >>$sync
EOF
    : >"$sync"
    (cd "$work" && tmux_session t 120 30 "${fish_env[@]}" TERM=tmux-256color fish) || return 1
    sync_wait READY || return 1
    tmx send-keys -t t F11
    sync_wait "SYNC 0" || return 1
    term_sync=1
}
# sync_wait LINE: waits until fish has written LINE to the sync file.
sync_wait() {
    local deadline=$((${EPOCHREALTIME/./} + timeout_s * 1000000))
    until grep -qxF "$1" "$sync"; do
        if ((${EPOCHREALTIME/./} > deadline)); then
            echo "fish in tmux did not write $1; its screen:"
            tmx capture-pane -p -t t
            return 1
        fi
        sleep 0.01
    done
}
# term_complete LINE: types LINE, Tab and F12. Leaves the record in $rec and the screen in
# $screen; then clears line and screen.
term_complete() {
    : >"$rec"
    tmx send-keys -t t -l -- "$1"
    tmx send-keys -t t Tab F12
    sync_wait "SYNC $term_sync" || return 1
    screen=$(tmx capture-pane -p -t t)
    cursor=$(tmx display-message -p -t t '#{cursor_x}')
    tmx send-keys -t t F11
    sync_wait "SYNC $((term_sync + 1))" || return 1
    ((term_sync += 2))
}
# The line and cursor position that the report key recorded.
read_record() {
    got_line='' got_cursor=
    local kind value
    while IFS=$'\t' read -r kind value; do
        case $kind in
            L) got_line=$value ;;
            C) got_cursor=$value ;;
        esac
    done <"$rec"
}

# check_scenario NAME: fails when expected.tsv has no row for NAME; otherwise checks the
# request that the stand-in received against the scenario's own, or the one expected.tsv names.
check_scenario() {
    if [[ ! -v e_line[$1] ]]; then
        fail "$1" "no expected result in expected.tsv"
        return 1
    fi
    read_log
    check_equal "$1: request" "${e_request[$1]:-${request[$1]}}" "$REPLY"
    return 0
}

# Text typed on a line must not run when Tab is pressed (scenario quoted-earlier-words).
check_nothing_ran() {
    check_equal "no typed command ran" absent "$([[ -e $work/ran-on-tab ]] && echo present || echo absent)"
}

# --- levels --------------------------------------------------------------------------------

level_functions() {
    local out=$tmp/functions name
    complete_all "$out" "source ${script@Q}" "${names[@]}" || return 1
    for name in "${names[@]}"; do
        read_offered "$out/$name/offered"
        local offered=$REPLY
        [[ -n ${DRIVER_PRINT-} ]] && printf '%s\t%s\t\t\t\t\n' "$name" "$offered"
        mv "$out/$name/log" "$bin/log"
        check_scenario "$name" || continue
        check_equal "$name: offered" "${e_offered[$name]}" "$offered"
        check_equal "$name: answer forgotten" "" "$(cat "$out/$name/leaked" 2>/dev/null)"
    done
    check_nothing_ran

    # Globs and brace expansions on the line reach the program as typed, however much they
    # would expand to: the tree under /usr, or 2^24 words of 48 bytes; within the bounds
    # of lib.bash's bounded.
    local braces="" i
    for ((i = 0; i < 24; i++)); do braces+="{a,b}"; done
    typed[bounded-usr]="velk install /usr/**/* " typed[bounded-braces]="velk install $braces "
    printf -v "request[bounded-usr]" "__complete install %q ''" "/usr/**/*"
    printf -v "request[bounded-braces]" "__complete install %q ''" "$braces"
    for name in bounded-usr bounded-braces; do
        answer[$name]=$':4\n'
    done
    bounded complete_all "$out" "source ${script@Q}" bounded-usr bounded-braces
    for name in bounded-usr bounded-braces; do
        mv "$out/$name/log" "$bin/log" 2>/dev/null || : >"$bin/log"
        read_log
        check_equal "$name: request" "${request[$name]}" "$REPLY"
    done
}

level_terminal() {
    # Installed where fish looks for vendors' completions, and autoloaded from there.
    mkdir -p "$XDG_DATA_HOME/fish/vendor_completions.d"
    cp "$script" "$XDG_DATA_HOME/fish/vendor_completions.d/velk.fish"
    term_start || return 1
    local name piece
    local -a rows
    for name in "${names[@]}"; do
        set_answer "${answer[$name]}"
        term_complete "${typed[$name]}" || { fail "$name" "no answer from fish in tmux"; return 1; }
        read_record
        if [[ -n ${DRIVER_PRINT-} ]]; then
            printf '== %s: line %s cursor %s\n%s\n' "$name" "${got_line@Q}" "$cursor" "$screen"
        fi
        check_scenario "$name" || continue
        check_equal "$name: line after Tab" "${e_line[$name]}" "$got_line|"
        mapfile -t rows <<<"$screen"
        # The screen agrees with the line: same text, cursor just after it.
        check_equal "$name: first row" "> ${got_line%"${got_line##*[! ]}"}" \
            "${rows[0]%"${rows[0]##*[! ]}"}"
        check_equal "$name: cursor" "${#got_line} $((2 + ${#got_line}))" "$got_cursor $cursor"
        if [[ -n ${e_screen[$name]} ]]; then
            while IFS= read -r piece; do
                if [[ $screen == *"$piece"* ]]; then
                    pass
                else
                    fail "$name: screen" "expected to show: ${piece@Q}" "screen:" "${rows[@]}"
                fi
            done <<<"${e_screen[$name]}"
        fi
    done
    check_nothing_ran
}

# fish_run CODE ARGS...: a fish without configuration, in the working directory, with the
# test's environment.
fish_run() {
    local code=$1
    shift
    (cd "$work" && "${fish_env[@]}" fish --no-config -c "$code" "$@")
}

level_script() {
    local nodesc=$tmp/nodesc.fish err=$tmp/stderr out
    "$velk" completion fish --no-descriptions >"$nodesc"
    local -a lines
    mapfile -t lines <"$script"
    check_equal "header line and the blank line after it" \
        "# fish completion for velk                                 -*- shell-script -*-|" \
        "${lines[0]}|${lines[1]}"
    if fish --no-execute "$script" 2>"$err"; then pass; else fail "fish --no-execute" "$(<"$err")"; fi

    # --no-descriptions changes the request word and nothing else.
    check_equal "--no-descriptions: the request word is all that differs" "$(<"$script")" \
        "$(sed 's/__completeNoDesc/__complete/g' "$nodesc")"
    check_equal "--no-descriptions: the lines that differ" \
        "$(grep -n '__complete' "$script" | cut -d: -f1 | sed 's/.*/&c&/' | paste -sd' ')" \
        "$(diff "$script" "$nodesc" | grep '^[0-9]' | paste -sd' ')"

    # Loading: silent, and all it adds is the functions and the three rules.
    : >"$bin/log"
    out=$(fish_run '
        functions -a | sort >$argv[1]/functions.before
        set -n | sort >$argv[1]/variables.before
        source $argv[2]
        functions -a | sort >$argv[1]/functions.after
        set -n | sort >$argv[1]/variables.after
        complete -c velk >$argv[1]/rules
    ' "$tmp" "$script" 2>"$err")
    check_equal "loading: status and output" "0::" "$?:$out:$(<"$err")"
    check_equal "loading: new functions" \
        "$(printf '__velk_%s ' clear_perform_completion_once_result debug directive has_bit \
            perform_completion perform_completion_once prepare_completions \
            requires_order_preservation)" \
        "$(comm -13 "$tmp/functions.before" "$tmp/functions.after" | tr '\n' ' ')"
    check_equal "loading: new variables" "" "$(comm -13 "$tmp/variables.before" "$tmp/variables.after")"
    check_equal "loading: rules" 3 "$(grep -c '^complete ' "$tmp/rules")"
    check_equal "loading: no request when nothing else completes velk" "" "$(<"$bin/log")"

    # After completions only the candidates' variable is left behind.
    set_answer "${answer[all-subcommands]}"
    out=$(fish_run '
        source $argv[2]
        set -n | sort >$argv[1]/variables.before
        complete -C "velk " >/dev/null
        complete -C "velk --" >/dev/null
        set -n | sort >$argv[1]/variables.after
    ' "$tmp" "$script" 2>&1)
    check_equal "completions: output" "" "$out"
    check_equal "completions: new variables" "__velk_comp_results" \
        "$(comm -13 "$tmp/variables.before" "$tmp/variables.after" | paste -sd' ')"

    # The program is asked with active help off: a velk in front of the stand-in notes it.
    mv "$bin/velk" "$bin/stand-in"
    printf '#!/bin/bash\nprintf "%%s\\n" "${VELK_ACTIVE_HELP-unset}" >>"%s"\nexec "%s" "$@"\n' \
        "$tmp/env.log" "$bin/stand-in" >"$bin/velk"
    chmod +x "$bin/velk"
    set_answer "${answer[subcommand-prefix]}"
    fish_run 'source $argv[1]; complete -C "velk ins" >/dev/null' "$script"
    check_equal "VELK_ACTIVE_HELP in the request" 0 "$(cat "$tmp/env.log" 2>&1)"
    mv -f "$bin/stand-in" "$bin/velk"

    # Completions for velk from elsewhere are loaded while the script loads, then erased.
    local vendor=$XDG_DATA_HOME/fish/vendor_completions.d
    mkdir -p "$vendor"
    echo "complete -c velk -f -a stale-candidate" >"$vendor/velk.fish"
    set_answer "${answer[all-subcommands]}"
    out=$(cd "$work" && "${fish_env[@]}" fish -c 'source $argv[1]; complete -C "velk "' \
        "$script" 2>&1)
    check_equal "other completions replaced" "completion help install uninstall" \
        "$(cut -f1 <<<"$out" | paste -sd' ')"
    rm "$vendor/velk.fish"

    # Installed in the user's completions folder, autoloaded from there.
    local user=$XDG_CONFIG_HOME/fish/completions
    mkdir -p "$user"
    cp "$script" "$user/velk.fish"
    set_answer "${answer[subcommand-prefix]}"
    out=$(cd "$work" && "${fish_env[@]}" fish -c 'complete -C "velk ins"' 2>&1)
    check_equal "autoloaded from ~/.config/fish/completions" $'install\tinstalls a package' "$out"
    rm "$user/velk.fish"

    # The debug log: written while BASH_COMP_DEBUG_FILE names it, untouched otherwise.
    local dlog=$tmp/debug.log
    fish_run 'source $argv[1]
              set -gx BASH_COMP_DEBUG_FILE $argv[2]
              complete -C "velk ins" >/dev/null' "$script" "$dlog"
    if grep -qF "request: VELK_ACTIVE_HELP=0 velk __complete ins" "$dlog" 2>/dev/null; then
        pass
    else
        fail "debug log while set" "log: $(cat "$dlog" 2>&1)"
    fi
    rm -f "$dlog"
    fish_run 'source $argv[1]
              set -e BASH_COMP_DEBUG_FILE
              complete -C "velk ins" >/dev/null' "$script"
    check_equal "debug log while unset" absent "$([[ -e $dlog ]] && echo present || echo absent)"
    # A log that cannot be opened is skipped: nothing on the terminal, the same candidates.
    set_answer "${answer[subcommand-prefix]}"
    out=$(fish_run 'source $argv[1]
                    set -gx BASH_COMP_DEBUG_FILE $argv[2]
                    complete -C "velk ins"' "$script" "$tmp/absent/debug.log" 2>&1)
    check_equal "unopenable debug log" $'install\tinstalls a package' "$out"

    # A program word that starts with "~" is still expanded.
    mkdir -p "$home/bin"
    ln -s "$bin/velk" "$home/bin/velk"
    set_answer "${answer[subcommand-prefix]}"
    out=$(fish_run 'source $argv[1]; complete -C "~/bin/velk ins"' "$script" 2>&1)
    read_log
    check_equal "program word ~/bin/velk: request" "__complete ins" "$REPLY"
    check_equal "program word ~/bin/velk: offered" $'install\tinstalls a package' "$out"
}

# Lines completed through the real velk: typed line, then what `complete -C` offers (as in
# expected.tsv).
real_cases=(
    'velk ins' 'install\tinstalls a package'
    'velk completion ' 'bash\tGenerate the autocompletion script for bash | fish\tGenerate the autocompletion script for fish | powershell\tGenerate the autocompletion script for powershell | zsh\tGenerate the autocompletion script for zsh'
    'velk install ' 'file.log | file.txt | other.md | sub/ | subway/ | with space.txt'
    'velk --to' '--toggle\tHelp message for toggle'
    'velk help comp' 'completion\tGenerate the autocompletion script for the specified shell'
    'velk completion zsh --no' '--no-descriptions\tdisable completion descriptions'
    "velk 'ins" 'install\tinstalls a package'
)
# Typed line, then the line after Tab in tmux ("|" marks its end).
real_terminal_cases=(
    'velk ins' 'velk install |'
    'velk completion f' 'velk completion fish |'
    'velk install fi' 'velk install file.|'
    "velk 'ins" "velk 'install' |"
)

level_real() {
    ln -sf "$velk" "$bin/velk"
    local i
    for ((i = 0; i < ${#real_cases[@]}; i += 2)); do
        fish_run 'source $argv[1]; complete -C $argv[2]' "$script" "${real_cases[i]}" \
            >"$tmp/offered"
        read_offered "$tmp/offered"
        check_equal "real: ${real_cases[i]}" "${real_cases[i + 1]}" "$REPLY"
    done
    "$velk" completion fish --no-descriptions >"$tmp/nodesc.fish"
    fish_run 'source $argv[1]; complete -C "velk "' "$tmp/nodesc.fish" >"$tmp/offered"
    read_offered "$tmp/offered"
    check_equal "real, no descriptions: velk " "completion | help | install | uninstall" "$REPLY"

    mkdir -p "$XDG_DATA_HOME/fish/vendor_completions.d"
    cp "$script" "$XDG_DATA_HOME/fish/vendor_completions.d/velk.fish"
    term_start || return 1
    for ((i = 0; i < ${#real_terminal_cases[@]}; i += 2)); do
        term_complete "${real_terminal_cases[i]}" || return 1
        read_record
        check_equal "real, in tmux: ${real_terminal_cases[i]}" "${real_terminal_cases[i + 1]}" \
            "$got_line|"
    done
}

main() {
    load_scenarios
    load_expected
    case $level in
        functions) level_functions ;;
        terminal) level_terminal ;;
        script) level_script ;;
        real) level_real ;;
        *) echo "unknown level $level" >&2; return 2 ;;
    esac
    local rc=$?
    ((rc == 0)) || fail "$level: stopped early"
    finish
}
main
