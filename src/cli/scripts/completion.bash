# bash completion V2 for @HEADER_NAME@ -*- shell-script -*-

# Appends its arguments as one line to $BASH_COMP_DEBUG_FILE, when that is set.
__@PROGRAM@_debug()
{
    if [[ -n ${BASH_COMP_DEBUG_FILE-} ]]; then
        printf '%s\n' "$*" 2>/dev/null >>"${BASH_COMP_DEBUG_FILE}"
    fi
}

# Splits the line for a completion: with the bash-completion package's
# _init_completion where there is one, and otherwise as a minimal version of
# it. Takes its -n option (characters that readline splits words at but that
# must stay inside them) and sets cur, prev, words and cword in the caller's
# scope, words ending at the cursor. Without the package's
# _get_comp_words_by_ref either, the words that readline split at those
# characters are joined again here.
__@PROGRAM@_init_completion()
{
    COMPREPLY=()
    if declare -F _init_completion >/dev/null 2>&1; then
        _init_completion "$@" || return
    elif declare -F _get_comp_words_by_ref >/dev/null 2>&1; then
        _get_comp_words_by_ref "$@" cur prev words cword
    else
        local keep="" opt OPTIND=1
        while getopts "n:" opt "$@"; do
            if [[ $opt == n ]]; then
                keep+=$OPTARG
            fi
        done

        local line=${COMP_LINE-}
        local point=${COMP_POINT:-${#line}}
        local pos=0 i word last="" spaced past glued=()
        words=()
        cword=0
        cur=""
        for ((i = 0; i < ${#COMP_WORDS[@]}; i++)); do
            word=${COMP_WORDS[i]}
            spaced=0
            while [[ ${line:pos:1} == [[:space:]] ]]; do
                ((pos++))
                spaced=1
            done
            # A run of kept characters, and the word right after one, belong to
            # the word before when nothing separates them.
            if ((i > 0 && !spaced)) && [[ -n $keep && (-z ${word//["$keep"]/} || -z ${last//["$keep"]/}) ]]; then
                words[${#words[@]} - 1]+=$word
            else
                words+=("$word")
                glued+=($((i > 0 && !spaced)))
            fi
            if ((i == COMP_CWORD)); then
                cword=$((${#words[@]} - 1))
                cur=${words[cword]}
                # Only the part before the cursor; none when the cursor
                # stands in the white space before the word.
                past=$((pos + ${#word} - point))
                if ((past >= ${#cur})); then
                    cur=""
                elif ((past > 0)); then
                    cur=${cur:0:${#cur}-past}
                fi
            fi
            ((pos += ${#word}))
            last=$word
        done
        if ((COMP_CWORD >= ${#COMP_WORDS[@]})); then
            words+=("")
            cword=$((${#words[@]} - 1))
        fi

        # Redirections are the shell's. With the cursor on an operator or on
        # its target, readline is left to complete a file name; before the
        # cursor, the operator, its target and a descriptor number right in
        # front of it are dropped, so that running the request opens no file.
        local start skip
        for ((i = cword; i > 0; i--)); do
            if [[ ${words[i]} != *[\<\>]* || -n ${words[i]//[<>&|]/} ]]; then
                continue
            fi
            if ((i + 1 >= cword)); then
                return 1
            fi
            start=$i
            if ((glued[i] && i > 1)) && [[ -n ${words[i - 1]} && -z ${words[i - 1]//[0-9]/} ]]; then
                start=$((i - 1))
            fi
            skip=$((i + 2 - start))
            words=("${words[@]:0:start}" "${words[@]:start+skip}")
            glued=("${glued[@]:0:start}" "${glued[@]:start+skip}")
            cword=$((cword - skip))
            i=$start
        done
        prev=""
        if ((cword > 0)); then
            prev=${words[cword - 1]}
        fi
    fi
    # bash-completion reads a cursor amid several spaces as a word of
    # white space: nothing is typed there.
    [[ ${cur} == *[![:space:]]* ]] || cur=""
    # The cursor may stand before the end of the line or inside a word:
    # the words before the current one, and of that one the part before
    # the cursor.
    words=("${words[@]:0:cword}" "${cur}")
}

# Asks the program for completions. Sets out (the candidate lines) and
# directive in the caller's scope; cuts cur to what bash will replace.
__@PROGRAM@_get_completion_results()
{
    # A program that is a plain path, no alias or function, replaces the
    # request's subshell: one process per Tab press.
    if ((plain)); then
        # A plain line (see __start_@PROGRAM@) has nothing to expand or quote
        # and nothing that runs: its words, the empty one after a space
        # included, go to the program as they are, without eval.
        if [[ -n ${BASH_COMP_DEBUG_FILE-} ]]; then
            local shown="${words[0]} @REQUEST@ ${words[*]:1}"
            [[ -n ${cur} ]] || shown+=" ''"
            __@PROGRAM@_debug "Calling ${shown}"
        fi
        # (One redirection for all of it: alias and declare print, and bash
        # warns about NUL bytes in an answer.)
        {
            if [[ ${words[0]} != *[!A-Za-z0-9_./+-]* ]] && ! alias -- "${words[0]}" &&
                ! declare -F -- "${words[0]}"; then
                out=$(exec "${words[0]}" @REQUEST@ "${words[@]:1}" 2>/dev/null)
            else
                out=$(eval "${words[0]} @REQUEST@ \"\${words[@]:1}\"" 2>/dev/null)
            fi
        } >/dev/null 2>&1
    else
        # Any other line. The code stays text until such a line needs it:
        # bash copies a function's whole body on every call, and a plain
        # line should not pay for what it never runs.
        local code
        IFS= read -r -d '' code <<'REQUEST' || :
    # The words go through eval, so that variables, quotes and "~" on
    # the line are expanded as the shell would. A word that would run
    # something there (a command or process substitution, arithmetic,
    # an operator) goes as typed instead: a Tab press never runs the
    # line.
    local requestComp="" program word i c quote risky
    for word in "${words[@]}"; do
        if [[ ${word} == *[\`\$\(\)\<\>\;\&\|]* ]]; then
            risky=0 quote=""
            for ((i = 0; i < ${#word}; i++)); do
                c=${word:i:1}
                if [[ ${quote} == "'" ]]; then
                    [[ ${c} == "'" ]] && quote=""
                elif [[ ${c} == "\\" ]]; then
                    # Outside single quotes a backslash-newline vanishes
                    # before anything else is read: "$\<newline>(" is a
                    # substitution all the same.
                    if [[ ${quote} != "\$'" && ${word:i+1:1} == $'\n' ]]; then
                        risky=1
                    fi
                    ((i++))
                elif [[ ${quote} == "\$'" ]]; then
                    [[ ${c} == "'" ]] && quote=""
                elif [[ ${c} == '"' ]]; then
                    [[ ${quote} == '"' ]] && quote="" || quote='"'
                elif [[ ${c} == "'" && -z ${quote} ]]; then
                    quote="'"
                elif [[ ${c} == '`' ]]; then
                    risky=1
                elif [[ ${c} == '$' ]]; then
                    # Only $name and ${name}: nothing that evaluates.
                    c=${word:i+1:1}
                    if [[ ${c} == [\(\[] ]] || [[ ${c} == "{" && ${word:i+2} != +([[:alnum:]_])"}"* ]]; then
                        risky=1
                    elif [[ ${c} == "'" && -z ${quote} ]]; then
                        quote="\$'"
                        ((i++))
                    fi
                elif [[ -z ${quote} && ${c} == [\(\)\<\>\;\&\|] ]]; then
                    risky=1
                fi
                ((risky)) && break
            done
            if ((risky)); then
                printf -v word '%q' "${word}"
            fi
        fi
        if [[ -z ${requestComp} ]]; then
            # The program word as typed, so that aliases and paths keep working.
            program=${word}
            requestComp="${word} @REQUEST@"
        else
            requestComp+=" ${word}"
        fi
    done

    if [[ -z ${cur} ]]; then
        local lastParam=${words[${#words[@]} - 1]}
        if [[ ${lastParam:${#lastParam}-1:1} != = ]]; then
            # The cursor stands after a space: the word to complete is
            # empty.
            __@PROGRAM@_debug "Adding extra empty parameter"
            requestComp="${requestComp} ''"
        fi
    fi
    __@PROGRAM@_debug "Calling ${requestComp}"
    # Pathname and brace expansion are off in the request's subshell:
    # "*", "?", "[...]" and "{...}" reach the program as they stand, so
    # that a Tab press never walks the file system or multiplies words.
    if [[ ${program} != *[!A-Za-z0-9_./+-]* ]] &&
        ! { alias -- "${program}" || declare -F -- "${program}"; } >/dev/null 2>&1; then
        { out=$(set -f +B && eval "exec ${requestComp}" 2>/dev/null); } 2>/dev/null
    else
        { out=$(set -f +B && eval "${requestComp}" 2>/dev/null); } 2>/dev/null
    fi
REQUEST
        eval "${code}"
    fi

    # For --flag=value bash replaces only the value.
    [[ ${cur} != -*=* ]] || cur=${cur#*=}

    # The directive follows the last colon. An answer without one, or with
    # something other than a number there, has no directive line. (Decimal,
    # whatever zeros lead.)
    directive=0
    if [[ ${out} == *:[0-9] ]]; then
        directive=${out: -1}
        out=${out::-2}
    elif [[ ${out} == *:+([0-9]) ]]; then
        directive=$((10#${out##*:}))
        out=${out%:*}
    fi
    if [[ -n ${BASH_COMP_DEBUG_FILE-} ]]; then
        __@PROGRAM@_debug "The completion directive is: ${directive}"
        __@PROGRAM@_debug "The completions are: ${out}"
    fi
}

# Applies the directive and fills COMPREPLY.
__@PROGRAM@_process_completion_results()
{
    # The directive's bits, by value: 1 failed, 2 no space, 4 no file
    # completion, 8 file extension filter, 16 directories only, 32 keep
    # order. (Numbers, not variables: this runs on every Tab press.)
    local hasCompopt=0
    # (compgen rather than type: no subshell on every Tab press. Asked only
    # when a bit needs compopt.)
    if (((directive & (2 | 4 | 8 | 16 | 32)) != 0)) &&
        compgen -A enabled compopt >/dev/null; then
        hasCompopt=1
    fi

    if (((directive & 1) != 0)); then
        # The program could not answer: offer nothing of its own.
        __@PROGRAM@_debug "The program reported an error; no completions from it"
        return
    fi

    if (((directive & 2) != 0)); then
        if ((hasCompopt)); then
            __@PROGRAM@_debug "Activating no space"
            compopt -o nospace
        else
            __@PROGRAM@_debug "No space directive not supported in this version of bash"
        fi
    fi
    if (((directive & 32) != 0)); then
        if ((hasCompopt)); then
            # nosort came with bash 4.4.
            if ((BASH_VERSINFO[0] > 4 || (BASH_VERSINFO[0] == 4 && BASH_VERSINFO[1] >= 4))); then
                __@PROGRAM@_debug "Activating keep order"
                compopt -o nosort
            else
                __@PROGRAM@_debug "Keep order not supported before bash 4.4"
            fi
        else
            __@PROGRAM@_debug "Keep order directive not supported in this version of bash"
        fi
    fi
    if (((directive & 4) != 0)); then
        if ((hasCompopt)); then
            [[ -z ${BASH_COMP_DEBUG_FILE-} ]] || __@PROGRAM@_debug "Activating no file completion"
            compopt +o default
        else
            __@PROGRAM@_debug "No file completion directive not supported in this version of bash"
        fi
    fi

    # The lines of the answer. With no message and nothing that globs among
    # them, they are all completions: split at newlines (which drops the
    # empty ones) at once. (Each function called costs a Tab press time.)
    local completions=() activeHelp=() IFS=$'\n'
    if [[ ${out} != *_activeHelp_* && ${out} != *[*?[]* ]]; then
        # shellcheck disable=SC2206 # the split is the point; nothing globs
        completions=(${out})
        unset IFS
    else
        unset IFS
        __@PROGRAM@_extract_activeHelp
    fi

    if (((directive & 8) != 0)); then
        # The candidates are extensions: complete the files that have one.
        local fullFilter="" filter
        for filter in "${completions[@]}"; do
            fullFilter+="${filter}|"
        done
        __@PROGRAM@_debug "File filtering command: _filedir ${fullFilter}"
        if declare -F _filedir >/dev/null 2>&1; then
            _filedir "${fullFilter}"
        else
            local file
            while IFS='' read -r file; do
                if [[ -d ${file} ]]; then
                    COMPREPLY+=("${file}")
                    continue
                fi
                for filter in "${completions[@]}"; do
                    if [[ ${file} == *."${filter}" ]]; then
                        COMPREPLY+=("${file}")
                        break
                    fi
                done
            done < <(compgen -f -- "${cur}")
            if ((hasCompopt && ${#COMPREPLY[@]} > 0)); then
                compopt -o filenames
            fi
        fi
    elif (((directive & 16) != 0)); then
        # Directories only: inside the one the first candidate names, if any.
        local subdir=${completions[0]-} dirs="" dir
        if [[ -n ${subdir} ]]; then
            __@PROGRAM@_debug "Listing directories in ${subdir}"
            # Going there and back must leave cd's state as it was.
            local OLDPWD=${OLDPWD-} CDPATH=""
            if pushd -- "${subdir}" >/dev/null 2>&1; then
                if declare -F _filedir >/dev/null 2>&1; then
                    _filedir -d
                else
                    dirs=$(compgen -d -- "${cur}")
                fi
                popd >/dev/null 2>&1 || true
            fi
        else
            __@PROGRAM@_debug "Listing directories in ."
            if declare -F _filedir >/dev/null 2>&1; then
                _filedir -d
            else
                dirs=$(compgen -d -- "${cur}")
            fi
        fi
        # Without the package: the names compgen found, marked as file names.
        while IFS='' read -r dir; do
            if [[ -n ${dir} ]]; then
                COMPREPLY+=("${dir}")
            fi
        done <<<"${dirs}"
        if ((hasCompopt && ${#COMPREPLY[@]} > 0)) && ! declare -F _filedir >/dev/null 2>&1; then
            compopt -o filenames
        fi
    else
        __@PROGRAM@_handle_completion_types
    fi

    if [[ ${cur} == *[:=]* ]]; then
        __@PROGRAM@_handle_special_char "${cur}" :
        __@PROGRAM@_handle_special_char "${cur}" =
    fi

    # Messages for the user come last, once COMPREPLY is known.
    if ((${#activeHelp[@]} != 0)); then
        __@PROGRAM@_handle_activeHelp
    fi
}

# Prints the active-help messages, in a way that suits the kind of completion.
__@PROGRAM@_handle_activeHelp()
{
    if ((${#activeHelp[@]} == 0)); then
        return
    fi
    if [[ -z ${COMP_TYPE-} ]]; then
        # bash 3 does not say which kind of completion this is.
        printf '\n'
        printf '%s\n' "${activeHelp[@]}"
        printf '\n'
        __@PROGRAM@_reprint_commandLine
        return
    fi
    if [[ ${COMP_TYPE} == 63 ]]; then
        # Listing (second press): bash prints the list after the messages.
        printf '\n'
        printf '%s\n' "${activeHelp[@]}"
        if ((${#COMPREPLY[@]} == 0 && (directive & 4) == 0)); then
            # bash would fall back to file names: see whether there are any.
            if declare -F _filedir >/dev/null 2>&1; then
                _filedir
            else
                local files file
                files=$(compgen -f -- "${cur}")
                while IFS='' read -r file; do
                    if [[ -n ${file} ]]; then
                        COMPREPLY+=("${file}")
                    fi
                done <<<"${files}"
                if ((${#COMPREPLY[@]} > 0)) && compgen -A enabled compopt >/dev/null; then
                    compopt -o filenames
                fi
            fi
        fi
        if ((${#COMPREPLY[@]} > 0)); then
            printf -- '--'
        else
            __@PROGRAM@_reprint_commandLine
        fi
    elif [[ ${COMP_TYPE} == 37 || ${COMP_TYPE} == 42 ]]; then
        printf '\n'
        printf '%s\n' "${activeHelp[@]}"
        __@PROGRAM@_reprint_commandLine
    fi
}

# Prints the prompt and the line again after messages moved the cursor away.
__@PROGRAM@_reprint_commandLine()
{
    if ((BASH_VERSINFO[0] > 4 || (BASH_VERSINFO[0] == 4 && BASH_VERSINFO[1] >= 4))); then
        local prompt=${PS1-}
        printf '%s' "${prompt@P}${COMP_LINE-}"
    else
        printf '%s' "${COMP_LINE-}"
    fi
}

# Splits the answer lines: active-help messages to activeHelp, the rest to
# completions (both the caller's).
__@PROGRAM@_extract_activeHelp()
{
    local marker="_activeHelp_ " line lines=() noglob=1 IFS=$'\n'
    local size=${#marker}

    # All lines at once, split at newlines (which drops the empty ones), with
    # pathname expansion off for the split: a candidate may hold a "*".
    [[ $- == *f* ]] || noglob=0
    set -f
    # shellcheck disable=SC2206 # the split is the point; nothing globs
    lines=(${out})
    ((noglob)) || set +f
    for line in "${lines[@]}"; do
        if [[ ${line} == "${marker% }"* && (${line:0:size} == "${marker}" || ${line} == "${marker% }") ]]; then
            line=${line:size}
            __@PROGRAM@_debug "Active help: ${line}"
            if [[ -n ${line} ]]; then
                activeHelp+=("${line}")
            fi
        else
            completions+=("${line}")
        fi
    done
}

# Inserting (menu completion, insert-all) takes bare values; anything else
# may list them with their descriptions.
__@PROGRAM@_handle_completion_types()
{
    [[ -z ${BASH_COMP_DEBUG_FILE-} ]] || __@PROGRAM@_debug "Completion type: ${COMP_TYPE-}"

    # Every value escaped for the shell, into escapedValues (for the next
    # function too): a backslash before each character that the shell reads
    # specially, every other byte as it is. (printf %q writes $'...' for
    # what the locale cannot print, which neither compgen nor the typed word
    # would match.) IFS is the default one, at which compgen splits its
    # word lists.
    local escapedValues=("${completions[@]%%$'\t'*}") IFS=$'\n'
    # Nothing to escape, the common case, is found at once: the values
    # joined by newlines, which none of them holds. (A quoted character in a
    # bracket is taken literally, which shellcheck does not see.)
    # shellcheck disable=SC2101
    if [[ ${escapedValues[*]} == *[![:alnum:]_./@%+=:"${IFS}"-]* ]]; then
        local tab=$'\t' special=$' \t\n!"$&\'()*,;<>?[\\]^`{|}' comp value escaped c j
        escapedValues=()
        for comp in "${completions[@]}"; do
            value=${comp%%"${tab}"*}
            if [[ ${value} != *[![:alnum:]_./@%+=:-]* ]]; then
                escapedValues+=("${value}")
                continue
            fi
            escaped=""
            for ((j = 0; j < ${#value}; j++)); do
                c=${value:j:1}
                # "#" is special at the start of a word, "~" there and
                # after "=" or ":".
                if [[ ${special} == *"${c}"* || (${c} == "#" && ${j} == 0) ||
                    (${c} == "~" && (${j} == 0 || ${value:j-1:1} == [=:])) ]]; then
                    escaped+="\\"
                fi
                escaped+=${c}
            done
            escapedValues+=("${escaped}")
        done
    fi
    IFS=$' \t\n'

    case ${COMP_TYPE-} in
        37 | 42)
            local i
            for i in "${!escapedValues[@]}"; do
                # compgen expands its word list, which turns the escaped
                # value back into the value.
                if compgen -W "${escapedValues[i]}" -- "${cur}" >/dev/null; then
                    COMPREPLY+=("${escapedValues[i]}")
                fi
            done
            ;;
        *)
            __@PROGRAM@_handle_standard_completion_case
            ;;
    esac
}

# Normal completion: the values that fit the current word, escaped when one
# is inserted, with their descriptions when several are listed.
__@PROGRAM@_handle_standard_completion_case()
{
    local i kept=()

    if ((${#completions[@]} == 0)); then
        return
    fi

    if [[ ${completions[*]} != *$'\t'* ]]; then
        # No descriptions: matching is all there is to do.
        for i in "${!completions[@]}"; do
            if compgen -W "${escapedValues[i]}" -- "${cur}" >/dev/null; then
                kept+=("${i}")
            fi
        done
    else
        for i in "${!completions[@]}"; do
            if [[ ${escapedValues[i]} == "${cur}"* ]]; then
                kept+=("${i}")
            fi
        done
    fi

    if ((${#kept[@]} == 1)); then
        # One left: bash inserts it, so the bare value, escaped.
        COMPREPLY+=("${escapedValues[kept[0]]}")
        return
    fi
    # (The longest value matters only to the entries with a description.)
    local tab=$'\t' longest=0 value
    for i in "${kept[@]}"; do
        COMPREPLY+=("${completions[i]}")
        value=${completions[i]%%"${tab}"*}
        if ((${#value} > longest)); then
            longest=${#value}
        fi
    done
    __@PROGRAM@_format_comp_descriptions "${longest}"
    if ((${#COMPREPLY[@]} < 2)); then
        return
    fi
    local escaped prefix comp

    # readline inserts the replies' common prefix as it stands. When the
    # shell would read that prefix otherwise (it holds a character that
    # escaping changes, or runs past a value into the padding), all the
    # values go escaped.
    prefix=${COMPREPLY[0]}
    for comp in "${COMPREPLY[@]}"; do
        while [[ ${comp} != "${prefix}"* ]]; do
            prefix=${prefix%?}
        done
    done
    # Within the first value, the prefix is left as it is by escaping when
    # the escaped value begins with it, unless it holds a backslash (which
    # escaping doubles, unseen by that comparison).
    value=${completions[kept[0]]%%"${tab}"*}
    escaped=${escapedValues[kept[0]]}
    if ((${#prefix} > ${#value})) || [[ ${prefix} == *"\\"* || ${escaped:0:${#prefix}} != "${prefix}" ]]; then
        COMPREPLY=()
        longest=0
        for i in "${kept[@]}"; do
            comp=${completions[i]}
            value=${comp%%"${tab}"*}
            COMPREPLY+=("${escapedValues[i]}${comp:${#value}}")
            if ((${#escapedValues[i]} > longest)); then
                longest=${#escapedValues[i]}
            fi
        done
        __@PROGRAM@_format_comp_descriptions "${longest}"
    fi
}

# Removes from every reply the part of the current word that bash treats as
# words of their own: up to the last $2 (":" or "=") in $1, when $2 breaks
# words.
__@PROGRAM@_handle_special_char()
{
    local word=$1 char=$2
    if [[ ${word} == *"${char}"* && ${COMP_WORDBREAKS-} == *"${char}"* ]]; then
        local head=${word%"${word##*"${char}"}"}
        local i=${#COMPREPLY[@]}
        while ((i-- > 0)); do
            COMPREPLY[i]=${COMPREPLY[i]#"${head}"}
        done
    fi
}

# Turns "value<TAB>description" replies into "value  (description)" within
# the terminal's width; $1 is the length of the longest value.
__@PROGRAM@_format_comp_descriptions()
{
    local tab=$'\t' longest=$1 width=${COLUMNS:-80}
    local i comp desc room pad

    for i in "${!COMPREPLY[@]}"; do
        comp=${COMPREPLY[i]}
        if [[ ${comp} != *"${tab}"* ]]; then
            continue
        fi
        desc=${comp#*"${tab}"}
        comp=${comp%%"${tab}"*}

        room=$((width - longest - 4))
        if ((room > 8)); then
            printf -v pad '%*s' $((longest - ${#comp})) ''
            comp+=${pad}
        else
            # Too narrow for columns: each description gets what is left
            # after its own value.
            room=$((width - ${#comp} - 4))
        fi
        if ((room > 0)); then
            if ((${#desc} > room)); then
                desc="${desc:0:room-1}…"
            fi
            comp+="  (${desc})"
        fi
        COMPREPLY[i]=${comp}
    done
}

# The function bash calls on each completion of a @PROGRAM@ command line.
__start_@PROGRAM@()
{
    # As few locals as a plain line needs: each costs a Tab press time.
    local cur words plain=0 out="" directive=0
    COMPREPLY=()

    # "=" and ":" stay inside words: the program sees --flag=value and a:b whole.
    # Of the punctuation a plain line may hold, what readline breaks words
    # at besides "=" and ":": nothing, unless the user put it there (say
    # COMP_WORDBREAKS+=,), and the package then splits there too. (Looked
    # at only when the line holds such punctuation.)
    if [[ -n ${COMP_POINT-} && ${COMP_POINT} == "${#COMP_LINE}" &&
        ${COMP_LINE} != *[!A-Za-z0-9\ _./,+@%=:-]* ]] && {
        [[ ${COMP_LINE} != *[_./,+@%-]* ]] || {
            local breaks=${COMP_WORDBREAKS-}
            breaks=${breaks//[!_.\/,+@%-]/}
            [[ -z ${breaks} || ${COMP_LINE} != *["${breaks}"]* ]]
        }
    }; then
        # A plain line with the cursor at its end: nothing in it is quoted,
        # expanded or redirected, so its words are what lies between its
        # spaces, as the package would split them. Splitting it here saves
        # most of the time a Tab press takes.
        # (The user's IFS only where it is not the default one.)
        [[ ${IFS-} == $' \t\n' ]] || local IFS=' '
        # shellcheck disable=SC2206 # the split is the point; nothing globs
        words=(${COMP_LINE})
        [[ ${COMP_LINE} != *" " ]] || words+=("")
        ((${#words[@]} > 1)) || return
        cur=${words[-1]}
        plain=1
    else
        # prev, split and cword belong to the splitting functions'
        # interface: declared so that they stay local to this call.
        # shellcheck disable=SC2034
        local prev split cword
        __@PROGRAM@_init_completion -n =: || return
    fi

    # (One call for the three lines of the log.)
    [[ -z ${BASH_COMP_DEBUG_FILE-} ]] || __@PROGRAM@_debug $'\n'"======== completion of ${COMP_LINE-} \
========"$'\n'"cur ${cur}, cword $((${#words[@]} - 1)), words up to the cursor: ${words[*]}"

    __@PROGRAM@_get_completion_results

    # The common answers take a short way (after the request every step
    # costs a Tab press more than before it): directive 0 or 4, no message,
    # no glob character, none of the characters that bash splits words at in
    # the current word, no log. Everything else goes the whole way.
    if [[ ${directive} == [04] && -z ${BASH_COMP_DEBUG_FILE-} && ${cur} != *[:=]* &&
        ${out} != *_activeHelp_* && ${out} != *[*?[]* ]]; then
        ((directive == 0)) || ! compgen -A enabled compopt >/dev/null || compopt +o default
        if [[ ${out} == *$'\t'* && ${out} != *$'\n'?* && ${COMP_TYPE-} != @(37|42) ]]; then
            # One value with its description, to insert or not. (COMPREPLY
            # holds it on the way: a local would cost more.)
            COMPREPLY=("${out%%$'\t'*}")
            if [[ ${COMPREPLY[0]} != *[![:alnum:]_./@%+=:-]* ]]; then
                [[ ${COMPREPLY[0]} == "${cur}"* ]] || COMPREPLY=()
                return
            fi
            COMPREPLY=()
        fi
        local IFS=$'\n' completions
        # shellcheck disable=SC2206 # the split is the point; nothing globs
        completions=(${out})
        unset IFS
        __@PROGRAM@_handle_completion_types
        return
    fi
    __@PROGRAM@_process_completion_results
}

if compgen -A enabled compopt >/dev/null; then
    complete -o default -F __start_@PROGRAM@ @PROGRAM@
else
    complete -o default -o nospace -F __start_@PROGRAM@ @PROGRAM@
fi

# ex: ts=4 sw=4 et filetype=sh
