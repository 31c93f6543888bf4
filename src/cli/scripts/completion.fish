# fish completion for @HEADER_NAME@ -*- shell-script -*-

# Appends one line to the file named by BASH_COMP_DEBUG_FILE, when it is set. fish warns on
# the terminal about a redirection that fails whatever its standard error, so tee opens the
# file: one that cannot be opened is skipped without a word. (Every call stands behind a test
# of the variable: without a log, a Tab press does no debug work at all.)
function __@IDENT@_debug
    set -l file "$BASH_COMP_DEBUG_FILE"
    if test -n "$file"
        echo "$argv" | command tee -a -- "$file" >/dev/null 2>&1
    end
end

# Asks the program for the completions of the line up to the cursor. Prints them, one per
# line, then the directive line. (Each command costs a Tab press time, a command substitution
# most: a plain line takes as few as there can be.)
function __@IDENT@_perform_completion
    # fish gives the earlier tokens without their quotes and escapes, and the token under the
    # cursor as typed: that one is unquoted too. Then every word is escaped for the eval below,
    # so that the program receives the words as the user meant them and nothing on the line
    # runs; the program word keeps a leading "~" for fish to expand. Words of letters, digits
    # and punctuation that fish reads as they stand need neither.
    set -l args (commandline -opc)
    set -l token (commandline -ct)
    set -l current "$token"
    set -l request $args "$token"
    if string match -qvr -- '^[A-Za-z0-9_./+@:,=-]+$' $request
        set -l unquoted (string unescape -- "$token"); and set current "$unquoted"
        set request (string escape --no-quoted -- $args[1] | string replace -r '^\\\\~' '~') \
            (string escape -- $args[2..-1] "$current")
    end
    # Active help has no place in fish's completion pager.
    set request "@ACTIVE_HELP_VAR@=0 $request[1] @REQUEST@ $request[2..-1]"
    if test -n "$BASH_COMP_DEBUG_FILE"
        __@IDENT@_debug "---- fish completion of @PROGRAM@"
        __@IDENT@_debug "tokens: $args, current token: $token"
        __@IDENT@_debug "request: $request"
    end
    set -l results (eval $request 2>/dev/null)

    # Blank lines after the directive line are not part of the answer.
    while set -q results[1]; and not string match -qr -- '\S' "$results[-1]"
        set -e results[-1]
    end
    test -n "$BASH_COMP_DEBUG_FILE"; and __@IDENT@_debug "answer: $results"
    set -q results[1]; or return

    # fish matches the whole "--flag=value" token while the program answers with values
    # only: put the flag part, as the user meant it, back in front of each of them.
    if string match -qr -- '^(?<flagPrefix>-[^=]*=)' "$current"
        printf '%s\n' "$flagPrefix"$results[1..-2] $results[-1]
    else
        printf '%s\n' $results
    end
end

# Runs the request once per completion attempt: every rule below asks for the answer, and the
# first rule that fish evaluates runs it. Its directive is read then too, once.
function __@IDENT@_perform_completion_once
    set -q __@IDENT@_perform_completion_once_result; and return 0
    set -g __@IDENT@_perform_completion_once_result (__@IDENT@_perform_completion)
    __@IDENT@_directive
    # An empty answer stays cached too, so that it is not asked for again.
    set -q __@IDENT@_perform_completion_once_result[1]
end

# The condition of the rule that fish evaluates last: forgets the answer, adds nothing.
function __@IDENT@_clear_perform_completion_once_result
    test -n "$BASH_COMP_DEBUG_FILE"; and __@IDENT@_debug "forgetting the answer"
    set -e __@IDENT@_perform_completion_once_result
    set -e __@IDENT@_perform_completion_once_directive
    set -e __@IDENT@_perform_completion_once_bits
    return 1
end

# Reads the directive of the cached answer (its last line without the first character) into
# __@IDENT@_perform_completion_once_directive, and the values of its bits that are set into
# __@IDENT@_perform_completion_once_bits; fails, setting neither, when there is none.
function __@IDENT@_directive
    # A bit is set when the directive divided by it, without remainder, is odd. In octal
    # each digit holds three bits: the last one 1, 2 and 4, the one before 8, 16 and 32.
    # (0 and 4, the answers seen most, need no conversion.)
    switch "$__@IDENT@_perform_completion_once_result[-1]"
        case '?0'
            set -g __@IDENT@_perform_completion_once_directive 0
            set -g __@IDENT@_perform_completion_once_bits
        case '?4'
            set -g __@IDENT@_perform_completion_once_directive 4
            set -g __@IDENT@_perform_completion_once_bits 4
        case '*'
            set -l directive
            string match -qr -- '^.(?<directive>[0-9]+)$' "$__@IDENT@_perform_completion_once_result[-1]"
            or return 1
            set -g __@IDENT@_perform_completion_once_directive $directive
            set -g __@IDENT@_perform_completion_once_bits
            set -l digits (printf '%02o' $directive | string split '')
            contains -- $digits[-1] 1 3 5 7; and set -ga __@IDENT@_perform_completion_once_bits 1
            contains -- $digits[-1] 2 3 6 7; and set -ga __@IDENT@_perform_completion_once_bits 2
            contains -- $digits[-1] 4 5 6 7; and set -ga __@IDENT@_perform_completion_once_bits 4
            contains -- $digits[-2] 1 3 5 7; and set -ga __@IDENT@_perform_completion_once_bits 8
            contains -- $digits[-2] 2 3 6 7; and set -ga __@IDENT@_perform_completion_once_bits 16
            contains -- $digits[-2] 4 5 6 7; and set -ga __@IDENT@_perform_completion_once_bits 32
    end
end

# Tests one bit of the cached answer's directive.
function __@IDENT@_has_bit -a bit
    contains -- $bit $__@IDENT@_perform_completion_once_bits
end

function __@IDENT@_requires_order_preservation
    __@IDENT@_perform_completion_once; and __@IDENT@_has_bit 32
end

# Applies the directive to the cached answer and leaves the candidates in
# __@IDENT@_comp_results. Fails when fish should complete file names instead.
function __@IDENT@_prepare_completions
    set -g __@IDENT@_comp_results

    # (The rules ask for the answer before they prepare it.)
    if not set -q __@IDENT@_perform_completion_once_directive
        test -n "$BASH_COMP_DEBUG_FILE"; and __@IDENT@_debug "no usable answer: file names"
        return 1
    end
    set -g __@IDENT@_comp_results $__@IDENT@_perform_completion_once_result[1..-2]
    test -n "$BASH_COMP_DEBUG_FILE"
    and __@IDENT@_debug "directive: $__@IDENT@_perform_completion_once_directive, candidates: $__@IDENT@_comp_results"

    # A failure, an extension filter and a directory filter all leave it to fish's own file
    # completion, which has no filters. (Bit 2 is no space after the value, bit 4 no file
    # names.)
    for bit in $__@IDENT@_perform_completion_once_bits
        switch $bit
            case 1 8 16
                test -n "$BASH_COMP_DEBUG_FILE"; and __@IDENT@_debug "directive bit $bit: file names"
                set -g __@IDENT@_comp_results
                return 1
        end
    end

    if contains -- 2 $__@IDENT@_perform_completion_once_bits
        or not contains -- 4 $__@IDENT@_perform_completion_once_bits
        # Only what begins with the current token counts: fish's own looser matching could
        # otherwise keep a lone candidate from being inserted, or hide that none fits.
        # The token as the user meant it, which is how the candidates are written; an empty
        # one keeps them all.
        set -l current (commandline -ct)
        set -l unquoted (string unescape -- "$current"); and set current "$unquoted"
        if test -n "$current"; and set -q __@IDENT@_comp_results[1]
            set -l prefix (string escape --style=regex -- "$current")
            set -g __@IDENT@_comp_results (string match -r -- "^$prefix.*" $__@IDENT@_comp_results)
        end
    end

    if contains -- 2 $__@IDENT@_perform_completion_once_bits
        and set -q __@IDENT@_comp_results[1]
        and not set -q __@IDENT@_comp_results[2]
        set -l value (string split -m 1 \t -- $__@IDENT@_comp_results[1])[1]
        # fish adds a space after a lone candidate unless it ends in one of these. Two
        # candidates that differ after the value make it insert the value and stop there.
        if not string match -qr -- '[@=/:.,]$' "$value"
            test -n "$BASH_COMP_DEBUG_FILE"; and __@IDENT@_debug "no space after $value"
            set -g __@IDENT@_comp_results $value $value.
        end
    end

    if not set -q __@IDENT@_comp_results[1]
        and not contains -- 4 $__@IDENT@_perform_completion_once_bits
        test -n "$BASH_COMP_DEBUG_FILE"; and __@IDENT@_debug "no candidate fits: file names"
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
