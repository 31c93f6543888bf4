#!/usr/bin/env zsh
# Runs velk's zsh completion script in a real zsh.
#
#   zsh -f driver.zsh VELK SOURCE_DIR LEVEL
#
# LEVEL is one of
#   functions  every scenario (those of ../scenarios.tsv that every shell's driver runs, and
#              those of scenarios.tsv beside this file that only this one runs) in an
#              interactive zsh on a pseudo-terminal, with compadd and
#              _message spied on: what the script offered, how, and the line after Tab
#   terminal   every scenario in zsh inside tmux: the line after a real Tab key, the screen
#   script     the script as text and as loaded: registration, --no-descriptions, loading by
#              source, global state, the debug log
#   real       a few lines completed through the real velk binary
#
# Expected results per scenario are in expected.tsv beside this file. With DRIVER_PRINT=1
# the actual results are printed in that file's format (functions) or with the screen
# (terminal) as well; DRIVER_CALLS=1 adds each compadd call that the script made.
emulate -R zsh
setopt no_unset pipe_fail extended_glob
zmodload zsh/zpty zsh/system zsh/datetime zsh/zselect

velk=${1:?velk binary}
src=${2:?source directory}
level=${3:?level}
velk=${velk:A}
src=${src:A}
here=$src/tests/shells/zsh
# The scenarios that every shell's driver runs, then those that only this one runs.
scenarios=($src/tests/shells/scenarios.tsv $here/scenarios.tsv)

integer passed=0 failed=0
timeout_s=20

tmp=$(mktemp -d "${TMPDIR:-/tmp}/velk-zsh.XXXXXX") || exit 1
bin=$tmp/bin work=$tmp/work home=$tmp/home fpdir=$tmp/fpath
rec=$tmp/record sync=$tmp/sync setup=$tmp/setup.zsh
sock=$tmp/tmux.sock
mkdir -p $bin $work/sub $work/subway $home $fpdir
touch $work/{file.txt,file.log,other.md,'with space.txt'} $work/sub/inner.txt
cp $src/tests/shells/stand-in $bin/velk
chmod +x $bin/velk
$velk completion zsh >$fpdir/_velk || { print -u2 "velk completion zsh failed"; exit 1 }

cleanup() {
    local name
    for name in ${(k)ptys}; do zpty -d $name 2>/dev/null; done
    if [[ -S $sock ]]; then
        local pid=$(tmux -S $sock display-message -p '#{pid}' 2>/dev/null)
        tmux -S $sock kill-server 2>/dev/null
        # Wait for the server to go: nothing of this run is left behind.
        integer i
        for (( i = 0; i < 500; i++ )); do
            [[ -n $pid ]] && kill -0 $pid 2>/dev/null || break
            zselect -t 1
        done
    fi
    rm -rf $tmp
}
trap cleanup EXIT
trap 'exit 1' INT TERM

pass() { (( ++passed )) }
fail() {
    (( ++failed ))
    print -r -- "FAIL: $1"
    shift
    local line
    for line in "$@"; do print -r -- "    $line"; done
}
# check_equal WHAT EXPECTED ACTUAL
check_equal() {
    if [[ $2 == "$3" ]]; then
        pass
    else
        fail $1 "expected: ${(qqqq)2}" "actual:   ${(qqqq)3}"
    fi
}

# \t, \n and \\ as in scenarios.tsv.
unescape() {
    local s=${1-}
    REPLY=
    while [[ -n $s ]]; do
        case $s in
            (\\t*) REPLY+=$'\t'; s=${s:2} ;;
            (\\n*) REPLY+=$'\n'; s=${s:2} ;;
            (\\\\*) REPLY+='\'; s=${s:2} ;;
            (*) REPLY+=${s[1]}; s=${s:1} ;;
        esac
    done
}

# Scenarios: names in file order, and their typed line, answer and request.
typeset -a names
typeset -A typed answer request
load_scenarios() {
    local line file
    local -a f
    for file in $scenarios; do
        while IFS= read -r line; do
            [[ -z $line || $line == \#* ]] && continue
            f=("${(@ps:\t:)line}")
            names+=($f[1])
            unescape $f[2]; typed[$f[1]]=$REPLY
            unescape $f[3]; answer[$f[1]]=$REPLY
            request[$f[1]]=$f[4]
        done <$file
    done
}

# expected.tsv: name, offered, listed, messages, options, line after Tab, screen, request, why.
typeset -A e_offered e_listed e_messages e_options e_line e_screen e_request
load_expected() {
    local line
    local -a f
    while IFS= read -r line; do
        [[ -z $line || $line == \#* ]] && continue
        f=("${(@ps:\t:)line}")
        e_offered[$f[1]]=${f[2]-}
        e_listed[$f[1]]=${f[3]-}
        e_messages[$f[1]]=${f[4]-}
        e_options[$f[1]]=${f[5]-}
        unescape "${f[6]-}"; e_line[$f[1]]=$REPLY
        unescape "${f[7]-}"; e_screen[$f[1]]=$REPLY
        e_request[$f[1]]=${f[8]-}
    done <$here/expected.tsv
}

# The spies and key bindings that every test shell sources. $1: how the script is loaded
# (fpath: found by compinit as _velk; source: sourced after compinit).
write_setup() {
    {
        print -r -- "REC=${(q)rec} SYNC=${(q)sync}"
        print -r -- "cd ${(q)work}"
        if [[ $1 == fpath ]]; then
            print -r -- "fpath=(${(q)fpdir} \$fpath)"
        fi
        print -r -- "autoload -Uz compinit && compinit -u -d ${(q)tmp}/zcompdump-$1"
        if [[ $1 == source ]]; then
            print -r -- "source ${(q)fpdir}/_velk"
        fi
        cat <<'EOF'
unset zle_bracketed_paste
setopt no_beep
PS1='> ' RPS1=
# For code-beside-variable: variables on the line are expanded.
VELK_TEST_WORD=expanded
# What the completion function hands to zsh: each added match, each explanation, and the
# options that matter (no suffix, unsorted group).
compadd() {
    local arg prev= m
    local -a matches
    if (( ${@[(I)-[OAD]*]} )); then
        builtin compadd "$@"
        return
    fi
    print -r -- "C	${(j: :)${(q+)@}}" >>$REC
    for arg in "$@"; do
        case $prev in
            (-x) print -r -- "X	$arg" >>$REC ;;
            (-S) [[ -z $arg ]] && print -r -- "O	nospace" >>$REC ;;
            (-o) [[ $arg == nosort ]] && print -r -- "O	keep-order" >>$REC ;;
            (-d) for m in "${(@P)arg}"; do print -r -- "D	$m" >>$REC; done ;;
        esac
        [[ $arg == -V ]] && print -r -- "O	keep-order" >>$REC
        prev=$arg
    done
    builtin compadd -O matches "$@"
    for m in "${matches[@]}"; do print -r -- "M	$m" >>$REC; done
    builtin compadd "$@"
}
# The completion system's own message function, for explanations it adds.
autoload -Uz +X _message
functions[__spied_message]=$functions[_message]
_message() {
    print -r -- "X	${@[-1]}" >>$REC
    __spied_message "$@"
}
# Every report and reset writes the next number to the sync file; on the pseudo-terminal the
# report also prints it as a marker.
integer __sync=0
__report() {
    print -r -- "L	$LBUFFER" >>$REC
    [[ -n ${DRIVER_MARKER-} ]] && print -rn -- "<<""done $__sync>>"
    print -r -- "SYNC $(( __sync++ ))" >>$SYNC
}
__reset() {
    BUFFER=
    zle -Rc
    zle clear-screen
    print -r -- "SYNC $(( __sync++ ))" >>$SYNC
}
zle -N __report
zle -N __reset
bindkey '^T' __report
bindkey '\e[24~' __report
bindkey '^U' __reset
bindkey '\e[23~' __reset
print -rn -- "<<""ready>>"
print -r -- "READY" >>$SYNC
EOF
    } >$setup
}

# --- an interactive zsh on a pseudo-terminal ---------------------------------------------
typeset -A ptys
# pty_start NAME [LIMITS]: an interactive zsh that has sourced the setup file; with LIMITS,
# arguments of ulimit, the shell and all it starts live within those limits. (zpty joins
# its arguments into one command line.)
pty_start() {
    local name=$1
    local -a shell=(zsh -f -i)
    [[ -n ${2-} ]] && shell=(zsh -f -c ${(q):-"ulimit $2 && exec zsh -f -i"})
    zpty $name env -i HOME=$home PATH=$bin:/usr/bin:/bin TERM=xterm LANG=C.UTF-8 DRIVER_MARKER=1 \
        $shell || return 1
    ptys[$name]=$REPLY
    pty_sync[$name]=0
    zpty -w $name "source ${(q)setup}"
    pty_wait $name '<<ready>>'
}
# pty_wait NAME MARKER: reads until MARKER, leaving what was read in $pty_out; fails after
# $timeout_s seconds.
pty_out=
pty_wait() {
    local fd=$ptys[$1] chunk buf=
    float deadline=$(( EPOCHREALTIME + timeout_s )) left
    while [[ $buf != *"$2"* ]]; do
        left=$(( deadline - EPOCHREALTIME ))
        if (( left <= 0 )) || ! sysread -t $left -i $fd chunk; then
            print -r -- "zsh on the pseudo-terminal did not answer with $2; it printed:"
            print -r -- "${(q+)buf}"
            return 1
        fi
        buf+=$chunk
    done
    pty_out=$buf
}
typeset -A pty_sync
# pty_complete NAME LINE: types LINE, Tab, then the report key; leaves the record in $rec.
# Then clears the line (the reset, the next sync number).
pty_complete() {
    : >$rec
    zpty -w -n $1 "$2"$'\t\x14'
    pty_wait $1 "<<done $pty_sync[$1]>>" || return 1
    zpty -w -n $1 $'\x15'
    (( pty_sync[$1] += 2 ))
}

# The record of one completion as fields: offered, listed, messages, options, line.
typeset -A got
read_record() {
    local kind value
    local -a offered listed messages options
    got=(line '')
    while IFS=$'\t' read -r kind value; do
        case $kind in
            (M) offered+=("$value") ;;
            (X) messages+=("$value") ;;
            (O) options+=("$value") ;;
            (D) listed+=("${value%%[[:space:]]#}") ;;
            (L) got[line]=$value ;;
            (C) [[ -n ${DRIVER_CALLS-} ]] && print -r -- "  compadd $value" ;;
        esac
    done <$rec
    got[offered]=${(j: | :)offered}
    got[listed]=${(j: | :)listed}
    got[messages]=${(j: | :)messages}
    got[options]=${(j:,:)${(ou)options}}
}

read_log() {
    local -a lines
    lines=("${(@f)$(<$bin/log)}")
    REPLY=${(j: ;; :)lines}
}

set_answer() {
    print -rn -- $1 >$bin/answer
    : >$bin/log
}

# check_scenario NAME: fails when expected.tsv has no row for NAME; otherwise checks the
# request that the stand-in received against the scenario's own, or the one expected.tsv names.
check_scenario() {
    if (( ! ${+e_line[$1]} )); then
        fail $1 "no expected result in expected.tsv"
        return 1
    fi
    read_log
    check_equal "$1: request" "${e_request[$1]:-$request[$1]}" "$REPLY"
    return 0
}

# Text typed on a line must not run when Tab is pressed (scenario quoted-earlier-words).
check_nothing_ran() {
    check_equal "no typed command ran" absent "$([[ -e $work/ran-on-tab ]] && print present || print absent)"
}

print_row() {
    print -r -- "$1	$got[offered]	$got[listed]	$got[messages]	$got[options]	$got[line]|			"
}

# --- zsh in tmux -----------------------------------------------------------------------------
tmux_() { tmux -S $sock "$@" }
term_start() {
    : >$sync
    tmux_ -f /dev/null new-session -d -s t -x 120 -y 30 \
        env -i HOME=$home PATH=$bin:/usr/bin:/bin TERM=tmux-256color LANG=C.UTF-8 zsh -f -i ||
        return 1
    tmux_ set-option -g status off
    tmux_ send-keys -t t -l "source ${(q)setup}"
    tmux_ send-keys -t t Enter
    sync_wait READY || return 1
    tmux_ send-keys -t t F11
    sync_wait "SYNC 0" || return 1
    term_sync=1
}
# sync_wait LINE: waits until the shell has written LINE to the sync file.
sync_wait() {
    float deadline=$(( EPOCHREALTIME + timeout_s ))
    until (( ${${(f)"$(<$sync)"}[(Ie)$1]} )); do
        if (( EPOCHREALTIME > deadline )); then
            print -r -- "zsh in tmux did not write $1; its screen:"
            tmux_ capture-pane -p -t t
            return 1
        fi
        zselect -t 1
    done
    return 0
}
integer term_sync=0
# term_complete LINE: types LINE, Tab and the report key; leaves the record in $rec, the
# screen in $screen and the cursor column in $cursor; then clears line and screen.
term_complete() {
    : >$rec
    tmux_ send-keys -t t -l -- "$1"
    tmux_ send-keys -t t Tab F12
    sync_wait "SYNC $term_sync" || return 1
    screen=$(tmux_ capture-pane -p -t t)
    cursor=$(tmux_ display-message -p -t t '#{cursor_x}')
    tmux_ send-keys -t t F11
    sync_wait "SYNC $(( term_sync + 1 ))" || return 1
    (( term_sync += 2 ))
}

# --- levels --------------------------------------------------------------------------------

level_functions() {
    write_setup fpath
    pty_start Z || return 1
    local name
    for name in $names; do
        set_answer $answer[$name]
        pty_complete Z $typed[$name] || { fail $name "no answer from zsh"; return 1 }
        read_record
        [[ -n ${DRIVER_PRINT-} ]] && print_row $name
        check_scenario $name || continue
        check_equal "$name: offered" "$e_offered[$name]" "$got[offered]"
        check_equal "$name: listed" "$e_listed[$name]" "$got[listed]"
        check_equal "$name: messages" "$e_messages[$name]" "$got[messages]"
        check_equal "$name: options" "$e_options[$name]" "$got[options]"
        check_equal "$name: line after Tab" "$e_line[$name]" "$got[line]|"
    done
    check_nothing_ran

    # Globs and brace expansions on the line reach the program as typed, however much they
    # would expand to: the tree under /usr, or 2^24 words of 48 bytes. The zsh that takes
    # these Tab presses has its memory and CPU time bounded, so that an expansion fails
    # within the bound: a safety limit on the test, not a measure of speed.
    pty_start B "-v 524288 -t 20" || return 1
    local braces= escaped= line
    repeat 24 { braces+='{a,b}'; escaped+='\{a\,b\}' }
    local -A bounded=("velk install /usr/**/* " "__complete install /usr/\\*\\*/\\* ''"
        "velk install $braces " "__complete install $escaped ''")
    for line in ${(k)bounded}; do
        set_answer $':4\n'
        pty_complete B $line || { fail "bounded: $line" "no answer from zsh"; return 1 }
        read_log
        check_equal "bounded: ${line[1,30]}...: request" "$bounded[$line]" "$REPLY"
    done
}

level_terminal() {
    write_setup fpath
    term_start || return 1
    local name screen cursor row piece
    local -a rows
    for name in $names; do
        set_answer $answer[$name]
        term_complete $typed[$name] || { fail $name "no answer from zsh in tmux"; return 1 }
        read_record
        if [[ -n ${DRIVER_PRINT-} ]]; then
            print -r -- "== $name: line ${(qqqq)got[line]} cursor $cursor"
            print -r -- $screen
        fi
        check_scenario $name || continue
        check_equal "$name: line after Tab" "$e_line[$name]" "$got[line]|"
        rows=("${(@f)screen}")
        # The screen agrees with the line: same text, cursor just after it.
        check_equal "$name: first row" "> ${got[line]%%[[:space:]]#}" "${rows[1]%%[[:space:]]#}"
        check_equal "$name: cursor column" $(( 2 + ${#got[line]} )) "$cursor"
        for piece in "${(@f)e_screen[$name]}"; do
            if [[ $screen == *"$piece"* ]]; then
                pass
            else
                fail "$name: screen" "expected to show: ${(qqqq)piece}" "screen:" "${rows[@]}"
            fi
        done
    done
    check_nothing_ran
}

level_script() {
    local out=$tmp/script.zsh nodesc=$tmp/nodesc.zsh err=$tmp/stderr
    $velk completion zsh >$out
    $velk completion zsh --no-descriptions >$nodesc
    local -a lines=("${(@f)$(<$out)}")
    check_equal "registration and header lines" \
        $'#compdef velk\ncompdef _velk velk\n\n# zsh completion for velk                                 -*- shell-script -*-' \
        "${(F)lines[1,4]}"
    if zsh -n -f $out 2>$err; then pass; else fail "zsh -n" "$(<$err)"; fi

    # --no-descriptions changes the request word and nothing else.
    check_equal "--no-descriptions: the request word is all that differs" "$(<$out)" \
        "${$(<$nodesc)//__completeNoDesc/__complete}"
    local -a requestLines=(${(f)"$(grep -n '__complete' $out | cut -d: -f1)"})
    check_equal "--no-descriptions: the lines that differ" "${(j: :)${requestLines/(#m)*/${MATCH}c${MATCH}}}" \
        "$(diff $out $nodesc | grep '^[0-9]' | paste -sd' ')"

    # Sourcing after compinit: silent, registers _velk, runs nothing, and adds the two
    # functions and no parameter.
    : >$bin/log
    zsh -f -c '
        autoload -Uz compinit && compinit -u -d $1/zcompdump-load
        typeset +m "*" | sort >$1/params.before
        print -rl -- ${(k)functions} | sort >$1/functions.before
        source $2
        typeset +m "*" | sort >$1/params.after
        print -rl -- ${(k)functions} | sort >$1/functions.after
        print -r -- $_comps[velk] >$1/registered
    ' zsh $tmp $out >$tmp/stdout 2>$err
    check_equal "loading: status and output" "0::" "$?:$(<$tmp/stdout):$(<$err)"
    check_equal "loading: registered function" _velk "$(<$tmp/registered)"
    check_equal "loading: new functions" $'__velk_debug\n_velk' \
        "$(comm -13 $tmp/functions.before $tmp/functions.after)"
    check_equal "loading: new parameters" "" "$(comm -13 $tmp/params.before $tmp/params.after)"
    check_equal "loading: no request while loading" "" "$(<$bin/log)"
    # Sourced in other ways, it only registers, and quietly: by its plain name from the
    # folder that zsh autoloads it from, and with the options ksh_arrays and nounset set.
    local how
    for how in 'cd $2:h && source _velk' 'setopt ksh_arrays nounset; source $2'; do
        : >$bin/log
        zsh -f -c "autoload -Uz compinit && compinit -u -d \$1/zcompdump-load; $how
                   print -r -- \${_comps[velk]}" zsh $tmp $fpdir/_velk >$tmp/stdout 2>$err
        check_equal "loading, $how: status and output" "0:_velk:" "$?:$(<$tmp/stdout):$(<$err)"
        check_equal "loading, $how: no request while loading" "" "$(<$bin/log)"
    done

    # The same completions from the sourced script as from the autoloaded one.
    write_setup source
    pty_start S || return 1
    local name
    for name in subcommand-prefix active-help-listed no-trailing-space; do
        set_answer $answer[$name]
        pty_complete S $typed[$name] || return 1
        read_record
        check_equal "sourced: $name: offered" "$e_offered[$name]" "$got[offered]"
        check_equal "sourced: $name: messages" "$e_messages[$name]" "$got[messages]"
        check_equal "sourced: $name: line after Tab" "$e_line[$name]" "$got[line]|"
    done

    # The debug log: written while BASH_COMP_DEBUG_FILE names it, untouched otherwise.
    local dlog=$tmp/debug.log
    name=subcommand-prefix
    set_answer $answer[$name]
    zpty -w S "export BASH_COMP_DEBUG_FILE=${(q)dlog}"
    pty_complete S $typed[$name] || return 1
    if [[ -f $dlog && $(<$dlog) == *"request: velk __complete ins"* && \
          $(<$dlog) == *"directive: 4"* ]]; then
        pass
    else
        fail "debug log while set" "log: $(<$dlog 2>&1)"
    fi
    zpty -w S "unset BASH_COMP_DEBUG_FILE; rm -f ${(q)dlog}"
    pty_complete S $typed[$name] || return 1
    check_equal "debug log while unset" "absent" "$([[ -e $dlog ]] && print present || print absent)"
    # A log that cannot be opened is skipped: the terminal shows no error, and the completion
    # is the same.
    zpty -w S "export BASH_COMP_DEBUG_FILE=${(q)tmp}/absent/debug.log"
    pty_complete S $typed[$name] || return 1
    read_record
    check_equal "unopenable debug log: terminal" "" "${(M)pty_out:#*no such file*}"
    check_equal "unopenable debug log: line after Tab" "$e_line[$name]" "$got[line]|"
    zpty -w S "unset BASH_COMP_DEBUG_FILE"

    # Completions leave no global parameter or function behind.
    zpty -w S "typeset +m '*' | sort >${(q)tmp}/p.before; print -rl -- \${(k)functions} | sort >${(q)tmp}/f.before"
    for name in active-help-listed extension-filter directory-named no-trailing-space; do
        set_answer $answer[$name]
        pty_complete S $typed[$name] || return 1
    done
    zpty -w S "typeset +m '*' | sort >${(q)tmp}/p.after; print -rl -- \${(k)functions} | sort >${(q)tmp}/f.after"
    pty_complete S "" || return 1
    check_equal "completions: new parameters" "" "$(comm -13 $tmp/p.before $tmp/p.after)"
    check_equal "completions: new functions" "" "$(comm -13 $tmp/f.before $tmp/f.after)"
}

# Lines completed through the real velk: typed line, offered, listed, line after Tab ("|"
# marks its end). Listed is checked only where given.
real_cases=(
    'velk ins'          'install'                       '-'  'velk install |'
    'velk completion '  'bash | fish | powershell | zsh' '-' 'velk completion |'
    'velk install '     'file.log | file.txt | other.md | sub | subway | with\ space.txt' '-'
                        'velk install |'
    'velk --to'         '--toggle'                      '-'  'velk --toggle |'
    'velk help comp'    'completion'                    '-'  'velk help completion |'
    'velk completion zsh --no' '--no-descriptions'      '-'  'velk completion zsh --no-descriptions |'
    'velk -t '          'file.log | file.txt | other.md | sub | subway | with\ space.txt' '-'
                        'velk -t |'
    'velk un'           'uninstall'  'uninstall  -- uninstalls a package' 'velk uninstall |'
    "velk 'ins"         'install'                       '-'  "velk 'install' |"
)
# The same through the script written with --no-descriptions.
real_nodesc_cases=(
    'velk '             'completion | help | install | uninstall' 'completion | help | install | uninstall'
                        'velk |'
)

level_real() {
    # The real binary first on PATH, under the name velk.
    ln -sf $velk $bin/velk
    local typed_line offered listed line
    write_setup fpath
    pty_start R || return 1
    for typed_line offered listed line in $real_cases; do
        pty_complete R $typed_line || return 1
        read_record
        check_equal "real: $typed_line: offered" "$offered" "$got[offered]"
        [[ $listed == - ]] || check_equal "real: $typed_line: listed" "$listed" "$got[listed]"
        check_equal "real: $typed_line: line after Tab" "$line" "$got[line]|"
    done
    $velk completion zsh --no-descriptions >$fpdir/_velk
    write_setup fpath
    pty_start N || return 1
    for typed_line offered listed line in $real_nodesc_cases; do
        pty_complete N $typed_line || return 1
        read_record
        check_equal "real, no descriptions: $typed_line: offered" "$offered" "$got[offered]"
        check_equal "real, no descriptions: $typed_line: listed" "$listed" "$got[listed]"
        check_equal "real, no descriptions: $typed_line: line after Tab" "$line" "$got[line]|"
    done
}

main() {
    load_scenarios
    load_expected
    case $level in
        (functions) level_functions ;;
        (terminal) level_terminal ;;
        (script) level_script ;;
        (real) level_real ;;
        (*) print -u2 "unknown level $level"; return 2 ;;
    esac
    local rc=$?
    (( rc == 0 )) || fail "$level: stopped early"
    print -r -- "$passed passed, $failed failed"
    (( failed == 0 ))
}
main
