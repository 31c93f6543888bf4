# One check of a test script, sourced by the scripts that print a line per
# check: check_silent DESCRIPTION COMMAND [ARG...] runs the command, which must
# succeed and print nothing; "ok - DESCRIPTION" or "FAIL - DESCRIPTION" and
# what it printed. Any failure sets fail=1.
# shellcheck disable=SC2034 # fail is read by the script that sources this
fail=0
check_silent() {
    local out
    if out=$("${@:2}" 2>&1) && [[ -z $out ]]; then
        echo "ok - $1"
    else
        echo "FAIL - $1"
        printf '%s\n' "$out" | sed 's/^/    /'
        fail=1
    fi
}
