#!/bin/bash
# Writes velk's manual pages into a fresh directory and checks them:
#
#   check.sh pages|groff|mandoc|man VELK_MAN EXTRA_DIR
#
# EXTRA_DIR holds the hand-written sections, one NAME.man per page.
#
# pages:  every command has its page, with its hand-written sections;
# groff:  `groff -man -ww -z` prints nothing for any page;
# mandoc: `mandoc -Tlint` prints nothing for any page;
# man:    `man -l` renders every page, with nothing on standard error.
# The checks are functions that check() calls by name.
# shellcheck disable=SC2317
set -u
mode=$1 velk_man=$2 extra=$3
export LC_ALL=C
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$velk_man" "$work" 2026-01-01 "velk test" "$extra"/*.man || exit 1

# shellcheck source=../check.bash
source "$(dirname "${BASH_SOURCE[0]}")/../check.bash"
has_section() { # page, heading
    grep -qxF "$2" "$work/$1.1" || echo "$1.1 has no $2"
}
renders() {
    local out
    out=$(MANWIDTH=80 man -l "$1" 2>&1 >/dev/null) || echo "man -l $1 failed"
    printf '%s' "$out"
    [[ -n $(MANWIDTH=80 man -l "$1" 2>/dev/null) ]] || echo "man -l $1 rendered nothing"
}

case $mode in
pages)
    want=(velk velk-completion velk-completion-bash velk-completion-fish
        velk-completion-powershell velk-completion-zsh velk-help velk-install velk-uninstall)
    check_silent "one page per command, the built-in ones included" \
        diff <(printf '%s\n' "${want[@]}") <(cd "$work" && printf '%s\n' *.1 | sed 's/\.1$//' | sort)
    for page in velk velk-install velk-uninstall; do
        check_silent "$page.1 has its exit status" has_section "$page" '.SH "EXIT STATUS"'
    done
    check_silent "velk-completion.1 has its environment" has_section velk-completion '.SH ENVIRONMENT'
    check_silent "velk-completion.1 has its files" has_section velk-completion '.SH FILES'
    ;;
groff | mandoc | man)
    for page in "$work"/*.1; do
        case $mode in
        groff) check_silent "groff accepts $(basename "$page")" groff -man -ww -z "$page" ;;
        mandoc) check_silent "mandoc accepts $(basename "$page")" mandoc -Tlint "$page" ;;
        man) check_silent "man renders $(basename "$page")" renders "$page" ;;
        esac
    done
    ;;
*)
    echo "unknown mode $mode" >&2
    exit 2
    ;;
esac
exit $fail
