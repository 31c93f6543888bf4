# fish completion for @HEADER_NAME@ -*- shell-script -*-

# Appends one line to the file named by BASH_COMP_DEBUG_FILE, when it is set. fish warns on
# the terminal about a redirection that fails whatever its standard error, so tee opens the
# file: one that cannot be opened is skipped without a word.
function __@IDENT@_debug
    set -l file "$BASH_COMP_DEBUG_FILE"
    if test -n "$file"
        echo "$argv" | command tee -a -- "$file" >/dev/null 2>&1
    end
end

# Asks the program for the completions of the line up to the cursor. Prints them, one per
# line, then the directive line.
function __@IDENT@_perform_completion
    __@IDENT@_debug "---- fish completion of @PROGRAM@"

    # fish gives the earlier tokens without their quotes and escapes, and the token under the
    # cursor as typed: that one is unquoted too. Then every word is escaped for the eval below,
    # so that the program receives the words as the user meant them and nothing on the line
    # runs; the program word keeps a leading "~" for fish to expand.
    set -l args (commandline -opc)
    set -l token (commandline -ct)
    set -l current (string unescape -- "$token"); or set current "$token"
    set -l program (string escape --no-quoted -- $args[1] | string replace -r '^\\\\~' '~')
    __@IDENT@_debug "tokens: $args, current token: $token"

    # Active help has no place in fish's completion pager.
    set -l request @ACTIVE_HELP_VAR@=0 $program @REQUEST@ (string escape -- $args[2..-1] "$current")
    set request "$request"
    __@IDENT@_debug "request: $request"
    set -l results (eval $request 2>/dev/null)

    # Blank lines after the directive line are not part of the answer.
    while test (count $results) -gt 0
        set -l trimmed (string trim -- $results[-1])
        test -n "$trimmed"; and break
        set -e results[-1]
    end
    __@IDENT@_debug "answer: $results"
    test (count $results) -gt 0; or return

    # fish matches the whole "--flag=value" token while the program answers with values
    # only: put the flag part, as the user meant it, back in front of each of them.
    set -l flagPrefix (string match -r -- '^-[^=]*=' "$current")
    for comp in $results[1..-2]
        printf '%s%s\n' "$flagPrefix" "$comp"
    end
    printf '%s\n' "$results[-1]"
end

# Runs the request once per completion attempt: every rule below asks for the answer, and the
# first rule that fish evaluates runs it.
function __@IDENT@_perform_completion_once
    if set -q __@IDENT@_perform_completion_once_result
        __@IDENT@_debug "answer already at hand"
        return 0
    end
    set -g __@IDENT@_perform_completion_once_result (__@IDENT@_perform_completion)
    # An empty answer stays cached too, so that it is not asked for again.
    test (count $__@IDENT@_perform_completion_once_result) -gt 0
end

# The condition of the rule that fish evaluates last: forgets the answer, adds nothing.
function __@IDENT@_clear_perform_completion_once_result
    __@IDENT@_debug "forgetting the answer"
    set -e __@IDENT@_perform_completion_once_result
    return 1
end

# Prints the directive of the cached answer; fails when there is none.
function __@IDENT@_directive
    __@IDENT@_perform_completion_once; or return 1
    set -l directive (string sub --start 2 -- "$__@IDENT@_perform_completion_once_result[-1]")
    string match -qr '^[0-9]+$' -- "$directive"; or return 1
    echo $directive
end

# Tests one directive bit: the directive divided by the bit, without remainder, modulo 2.
function __@IDENT@_has_bit -a directive bit
    test (math "floor($directive / $bit) % 2") -eq 1
end

function __@IDENT@_requires_order_preservation
    set -l directive (__@IDENT@_directive); or return 1
    __@IDENT@_has_bit $directive 32
end

# Applies the directive to the cached answer and leaves the candidates in
# __@IDENT@_comp_results. Fails when fish should complete file names instead.
function __@IDENT@_prepare_completions
    set -g __@IDENT@_comp_results

    set -l directive (__@IDENT@_directive)
    if test $status -ne 0
        __@IDENT@_debug "no usable answer: file names"
        return 1
    end
    set -g __@IDENT@_comp_results $__@IDENT@_perform_completion_once_result[1..-2]
    __@IDENT@_debug "directive: $directive, candidates: $__@IDENT@_comp_results"

    # A failure, an extension filter and a directory filter all leave it to fish's own file
    # completion, which has no filters.
    for bit in 1 8 16
        if __@IDENT@_has_bit $directive $bit
            __@IDENT@_debug "directive bit $bit: file names"
            set -g __@IDENT@_comp_results
            return 1
        end
    end

    set -l noSpace 0
    set -l noFiles 0
    __@IDENT@_has_bit $directive 2; and set noSpace 1
    __@IDENT@_has_bit $directive 4; and set noFiles 1

    if test $noSpace -eq 1 -o $noFiles -eq 0
        # Only what begins with the current token counts: fish's own looser matching could
        # otherwise keep a lone candidate from being inserted, or hide that none fits.
        # The token as the user meant it, which is how the candidates are written.
        set -l token (commandline -ct)
        set -l current (string unescape -- "$token"); or set current "$token"
        set -l prefix (string escape --style=regex -- "$current")
        if test (count $__@IDENT@_comp_results) -gt 0
            set -g __@IDENT@_comp_results (string match -r -- "^$prefix.*" $__@IDENT@_comp_results)
        end
    end

    if test $noSpace -eq 1; and test (count $__@IDENT@_comp_results) -eq 1
        set -l value (string split -m 1 \t -- $__@IDENT@_comp_results[1])[1]
        # fish adds a space after a lone candidate unless it ends in one of these. Two
        # candidates that differ after the value make it insert the value and stop there.
        if not string match -qr -- '[@=/:.,]$' "$value"
            __@IDENT@_debug "no space after $value"
            set -g __@IDENT@_comp_results $value $value.
        end
    end

    if test (count $__@IDENT@_comp_results) -eq 0; and test $noFiles -eq 0
        __@IDENT@_debug "no candidate fits: file names"
        return 1
    end
    return 0
end

# Loads any other completions for @PROGRAM@ now, so that they are erased here and not
# loaded on top of these on first use.
if type -q "@PROGRAM@"
    complete --do-complete "@PROGRAM@ " >/dev/null 2>&1
end

complete -c @PROGRAM@ -e
# fish evaluates the conditions of these rules from the last one up.
complete -c @PROGRAM@ -n '__@IDENT@_clear_perform_completion_once_result'
complete -c @PROGRAM@ -n 'not __@IDENT@_requires_order_preservation && __@IDENT@_prepare_completions' \
    -f -a '$__@IDENT@_comp_results'
complete -c @PROGRAM@ -n '__@IDENT@_requires_order_preservation && __@IDENT@_prepare_completions' \
    -f -k -a '$__@IDENT@_comp_results'
