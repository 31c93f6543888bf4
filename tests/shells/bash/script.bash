#!/bin/bash
# Checks on the bash script as `velk completion bash` writes it: its first
# and last lines, its functions in their order, its registration, what
# loading it leaves in the shell, and that --no-descriptions changes only
# the request word.
#
# usage: script.bash VELK SOURCE_DIR
set -u
velk=$1 src=$2
here=$(dirname "$(readlink -f "$0")")
# shellcheck source=lib.bash
source "$here/lib.bash"
setup_work "$velk" "$src"
script=$WORK/velk.bash
"$velk" completion bash --no-descriptions >"$WORK/nodesc.bash"

mapfile -t lines <"$script"
check_equal header "first line" \
    "# bash completion V2 for velk                                 -*- shell-script -*-" "${lines[0]}"
check_equal footer "last line" "# ex: ts=4 sw=4 et filetype=sh" "${lines[-1]}"

functions=$(grep -oE '^[A-Za-z_][A-Za-z0-9_]*\(\)' "$script" | tr -d '()' | tr '\n' ' ')
check_equal functions "defined, in order" "__velk_debug __velk_init_completion \
__velk_get_completion_results __velk_process_completion_results \
__velk_handle_activeHelp __velk_reprint_commandLine __velk_extract_activeHelp \
__velk_handle_completion_types __velk_handle_standard_completion_case \
__velk_handle_special_char __velk_format_comp_descriptions __start_velk " "$functions"

# The registration is the last thing the script does.
last_code=$(grep -vE '^[[:space:]]*(#|$)' "$script" | tail -n 5 | tr -s ' ' | tr '\n' ';')
check_equal registration "closing lines" \
    "if compgen -A enabled compopt >/dev/null; then; complete -o default -F __start_velk velk;else; complete -o default -o nospace -F __start_velk velk;fi;" \
    "$last_code"
check_equal registration "with compopt" "complete -o default -F __start_velk velk" \
    "$(bash -c 'source "$1" && complete -p velk' _ "$script" 2>&1)"
check_equal registration "without compopt (bash 3)" "complete -o default -o nospace -F __start_velk velk" \
    "$(bash -c 'enable -n compopt && source "$1" && complete -p velk' _ "$script" 2>&1)"

# --no-descriptions: the same script but for the request word.
check_equal no-descriptions "request word" "$(grep -c '__complete\b' "$script")" \
    "$(grep -c '__completeNoDesc\b' "$WORK/nodesc.bash")"
check_equal no-descriptions "__completeNoDesc in the plain script" 0 "$(grep -c __completeNoDesc "$script")"
check_equal no-descriptions "rest of the script" "" \
    "$(diff "$script" <(sed 's/__completeNoDesc/__complete/g' "$WORK/nodesc.bash"))"

# Loading: silent, also under set -eu, and it adds the script's functions
# and its registration to the shell, nothing else.
for bc in "" "source /usr/share/bash-completion/bash_completion"; do
    what=${bc:+"with bash-completion"}
    what=${what:-"without bash-completion"}
    [[ -n $bc && ! -r /usr/share/bash-completion/bash_completion ]] && continue
    out=$(bash -c "set -eu; $bc
        declare -p >'$WORK/vars.before'; declare -F >'$WORK/funcs.before'
        source '$script'
        declare -p >'$WORK/vars.after'; declare -F >'$WORK/funcs.after'
        echo loaded" 2>&1)
    check_equal "loading $what" "output" "loaded" "$out"
    # (_ and the BASH_ARG*/BASH_SOURCE/BASH_LINENO stacks are the shell's.)
    shell_vars='^declare -[-a-zA-Z]+ (_|BASH_ARGC|BASH_ARGV|BASH_SOURCE|BASH_LINENO)(=|$)'
    check_equal "loading $what" "variables" "" \
        "$(diff <(grep -Ev "$shell_vars" "$WORK/vars.before") <(grep -Ev "$shell_vars" "$WORK/vars.after"))"
    check_equal "loading $what" "functions" "$(for f in $functions; do echo "$f"; done | sort | tr '\n' ' ')" \
        "$(diff "$WORK/funcs.before" "$WORK/funcs.after" | sed -n 's/^> declare -f //p' | sort | tr '\n' ' ')"
done

# The script without descriptions asks __completeNoDesc, at the same place.
(
    cd "$WORK/fx" || exit 1
    printf 'install\n:4\n' >"$WORK/bin/answer"
    : >"$WORK/bin/log"
    PATH=$WORK/bin:$PATH
    # shellcheck source=/dev/null
    source "$WORK/nodesc.bash"
    # shellcheck disable=SC2317 # called by the script
    compopt() { :; }
    COMP_LINE="velk ins" COMP_POINT=8 COMP_WORDS=(velk ins) COMP_CWORD=1 COMP_TYPE=9 COMP_KEY=9
    __start_velk
    echo "${COMPREPLY[*]}"
) >"$WORK/nodesc.out" 2>&1
check_equal no-descriptions "completion" "install" "$(cat "$WORK/nodesc.out")"
check_equal no-descriptions "request" "__completeNoDesc ins" "$(cat "$WORK/bin/log")"

# bash-completion's loader finds the script where a user installs it
# ($XDG_DATA_HOME) and where a package does (a directory of $XDG_DATA_DIRS,
# /usr/share for Debian's and Arch's packages), and the script then
# registers itself.
if [[ -r /usr/share/bash-completion/bash_completion ]]; then
    for place in user:XDG_DATA_HOME:data system:XDG_DATA_DIRS:share; do
        IFS=: read -r what var dir <<<"$place"
        mkdir -p "$WORK/$dir/bash-completion/completions"
        cp "$script" "$WORK/$dir/bash-completion/completions/velk"
        check_equal "install location ($what, \$$var)" "registration after loading" \
            "complete -o default -F __start_velk velk" \
            "$(env -i HOME="$WORK/home" PATH="$WORK/bin:/usr/bin:/bin" "$var=$WORK/$dir" bash -c \
                'source /usr/share/bash-completion/bash_completion && __load_completion velk && complete -p velk' 2>&1)"
        rm -r "${WORK:?}/$dir"
    done
fi

finish
