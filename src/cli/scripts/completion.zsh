#compdef @PROGRAM@
compdef _@PROGRAM@ @PROGRAM@

# zsh completion for @HEADER_NAME@ -*- shell-script -*-

# Appends one line to the file named by BASH_COMP_DEBUG_FILE, when it is set. A file that
# cannot be opened is skipped without a word on the terminal.
__@PROGRAM@_debug()
{
    local file="${BASH_COMP_DEBUG_FILE}"
    if [[ -n ${file} ]]; then
        { print -r -- "$*" >>"${file}" } 2>/dev/null
    fi
}

_@PROGRAM@()
{
    # Directive bits of the answer's last line.
    local -i failedBit=1 noSpaceBit=2 noFilesBit=4 extensionsBit=8 dirsOnlyBit=16 keepOrderBit=32
    local lastWord flagPrefix describedPrefix request out lastLine line value dir
    local -i directive
    local -a values completions messages compOpts globs

    [[ -z ${BASH_COMP_DEBUG_FILE} ]] ||
        __@PROGRAM@_debug "---- zsh completion of @PROGRAM@: CURRENT=${CURRENT} words=(${(j: :)words})"

    # Complete the word under the cursor; whatever follows it on the line is not sent.
    words=("${(@)words[1,CURRENT]}")
    lastWord=${words[-1]}
    # A word with an open quote would not evaluate: close it with the quote zsh reports.
    if [[ -n ${compstate[quote]} ]]; then
        words[-1]+=${compstate[quote]#\$}
    fi

    # zsh matches the whole "--flag=value" word while the program answers with values only:
    # put the flag part back in front of each of them.
    if [[ ${lastWord} == -*=* ]]; then
        flagPrefix=${(M)lastWord#-*=}
    fi
    # _describe reads "value:description" and takes a backslash as an escape: the flag part as
    # the user meant it, with its backslashes and colons escaped, like every line below.
    describedPrefix=${${${(Q)flagPrefix}//\\/\\\\}//:/\\:}

    # The words go through eval as typed, so quoting and variables on the line take effect.
    # A word that would run something there (a command or process substitution, a glob
    # qualifier, arithmetic, an operator) goes as typed instead: a Tab press never runs the
    # line. Globs and braces are not expanded either (see the eval).
    local word c quote subscript
    local -i i n risky
    local -a typed
    # Only the words with one of the characters that may run something are read character
    # by character, and each replaced where it stands: a long line is neither walked word by
    # word in the shell nor copied word by word.
    typed=("${words[@]}")
    if (( ${#${(M)words:#*[\`\$\(\)\<\>\;\&\|]*}} )); then
        for (( n = 1; n <= ${#words}; n++ )); do
            word=${words[n]}
            if [[ ${word} == *[\`\$\(\)\<\>\;\&\|]* ]]; then
                risky=0 quote=
                for (( i = 1; i <= ${#word}; i++ )); do
                    c=${word[i]}
                    if [[ ${quote} == \' ]]; then
                        [[ ${c} == \' ]] && quote=
                    elif [[ ${c} == \\ ]]; then
                        # Outside single quotes a backslash-newline vanishes before anything else
                        # is read: "$\<newline>name[" is a subscript all the same.
                        [[ ${quote} != \$\' && ${word[i+1]-} == $'\n' ]] && risky=1
                        (( i++ ))
                    elif [[ ${quote} == \$\' ]]; then
                        [[ ${c} == \' ]] && quote=
                    elif [[ ${c} == \" ]]; then
                        [[ ${quote} == \" ]] && quote= || quote=\"
                    elif [[ ${c} == \' && -z ${quote} ]]; then
                        quote=\'
                    elif [[ ${c} == \` ]]; then
                        risky=1
                    elif [[ ${c} == \$ ]]; then
                        # Only $name and ${name}: no flags, nothing that evaluates.
                        c=${word[i+1]-}
                        value=${word[i+2,-1]}
                        value=${value%%\}*}
                        if [[ ${c} == [\(\[] ]] || [[ ${c} == \{ && ( ${word[i+2,-1]} != *\}* ||
                              -z ${value} || ${value} == *[^[:alnum:]_]* ) ]]; then
                            risky=1
                        elif [[ ${c} == \' && -z ${quote} ]]; then
                            quote=\$\'
                            (( i++ ))
                        elif [[ ${c} != [\"\'\{] ]]; then
                            # A "[" after $name, after flags such as $#name or after a special
                            # parameter such as $@ opens a subscript, whose text zsh expands
                            # even inside single quotes: $HOME['$(cmd)'] runs cmd.
                            value=${word[i+1,-1]}
                            while [[ ${value} == [\#+^=~]* ]]; do
                                value=${value[2,-1]}
                            done
                            subscript=${value%%[^[:alnum:]_]*}
                            if [[ -z ${subscript} && ${value} != \[* ]]; then
                                value=${value[2,-1]}
                            else
                                value=${value[${#subscript}+1,-1]}
                            fi
                            [[ ${value} == \[* ]] && risky=1
                        fi
                    elif [[ -z ${quote} && ${c} == [\(\)\<\>\;\&\|] ]]; then
                        risky=1
                    fi
                    (( risky )) && break
                done
                (( risky )) && typed[n]=${(q)word}
            fi
        done
    fi
    local requestWord=@REQUEST@
    request="${typed[1]} ${requestWord} ${(j: :)typed[2,-1]}"
    if [[ -z ${lastWord} ]]; then
        request+='""'
    fi
    __@PROGRAM@_debug "request: ${request}"
    # Globbing and brace expansion are off in the request's subshell: "*", "?", "[...]",
    # "{...}" and the extended glob operators reach the program as they stand, so that a Tab
    # press never walks the file system or multiplies words. A program that is a plain path,
    # no alias or function, replaces the subshell: one process per Tab press.
    # Words of letters, digits and punctuation that nothing expands (no "=" in front, which
    # names a command's path) go as they are, without eval: zsh takes most of a second to
    # read a line of 20,000 words.
    if [[ ${typed[1]} != *[^A-Za-z0-9_./+-]* ]] && (( ! ${+aliases[${typed[1]}]} &&
          ! ${+functions[${typed[1]}]} )); then
        if [[ ${(j::)words} != *[^A-Za-z0-9_./,+@%=:-]* ]] && (( ! ${#${(M)words:#=*}} )); then
            out=$(exec ${words[1]} ${requestWord} "${(@)words[2,-1]}" 2>/dev/null)
        else
            out=$(setopt no_glob ignore_braces && eval "exec ${request}" 2>/dev/null)
        fi
    else
        out=$(setopt no_glob ignore_braces && eval "${request}" 2>/dev/null)
    fi
    __@PROGRAM@_debug "answer: ${out//$'\n'/\\n}"

    # The last line, when it starts with a colon, carries the directive.
    lastLine=${out##*$'\n'}
    if [[ ${lastLine} == :* ]]; then
        value=${lastLine#:}
        [[ ${value} == <-> ]] && directive=${value} || directive=0
        if [[ ${out} == *$'\n'* ]]; then
            out=${out%$'\n'*}
        else
            out=
        fi
    else
        directive=0
    fi
    __@PROGRAM@_debug "directive: ${directive}"

    if (( directive & failedBit )); then
        __@PROGRAM@_debug "the program reported a failure: nothing to offer"
        return 1
    fi

    for line in "${(@f)out}"; do
        [[ -z ${line} ]] && continue
        if [[ ${line} == '_activeHelp_ '* ]]; then
            line=${line#'_activeHelp_ '}
            [[ -n ${line} ]] && messages+=("${line}")
            continue
        fi
        values+=("${line%%$'\t'*}")
        # Backslashes first, so that those escaping the colons stay single.
        line=${line//\\/\\\\}
        line=${line//:/\\:}
        completions+=("${describedPrefix}${line/$'\t'/:}")
    done

    if (( ${#messages} )); then
        # Explanations are printed through compadd's prompt expansion: keep "%" literal.
        for line in "${messages[@]}"; do
            compadd -x "${line//\%/%%}"
        done
        if (( ${#completions} )) || ! (( directive & noFilesBit )); then
            compadd -x '--'
        fi
    fi

    if (( directive & noSpaceBit )); then
        compOpts+=(-S '')
    fi

    if (( directive & (extensionsBit | dirsOnlyBit) )); then
        # File names complete the part after a flag's "=", which stays in front of them.
        [[ -n ${flagPrefix} ]] && compset -P "${(b)flagPrefix}"
    fi
    if (( directive & extensionsBit )); then
        for value in "${values[@]}"; do
            [[ ${value} == \** ]] && globs+=(-g "${value}") || globs+=(-g "*.${value}")
        done
        __@PROGRAM@_debug "file names with patterns: ${globs[*]}"
        _files "${globs[@]}"
    elif (( directive & dirsOnlyBit )); then
        # _path_files rather than _files, which would fall back to all files when no
        # directory fits.
        local -a expl
        dir=${values[1]-}
        if [[ -n ${dir} ]]; then
            # A relative -W argument would be taken for a parameter name: make it absolute.
            [[ ${dir} == /* ]] || dir=${PWD%/}/${dir}
            __@PROGRAM@_debug "directories inside ${dir}"
            _wanted directories expl directory _path_files -/ -W "${dir}"
        else
            __@PROGRAM@_debug "directories"
            _wanted directories expl directory _path_files -/
        fi
    else
        local -a order
        (( directive & keepOrderBit )) && order=(-V)
        if ! _describe "${order[@]}" 'completions' completions "${compOpts[@]}"; then
            if (( directive & noFilesBit )); then
                __@PROGRAM@_debug "no completion fits and file names are not wanted"
                return 1
            fi
            __@PROGRAM@_debug "no completion fits: file names"
            [[ -n ${flagPrefix} ]] && compset -P "${(b)flagPrefix}"
            _files
        fi
    fi
}

# Run the function when zsh autoloads this file as _@PROGRAM@; when the file is only
# sourced or evaluated, the compdef line at the top has registered it.
if [[ ${zsh_eval_context[-1]-} == loadautofunc ]]; then
    _@PROGRAM@ "$@"
fi
