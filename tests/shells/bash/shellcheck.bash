#!/bin/bash
# Lints the bash script as velk writes it with shellcheck, with and without
# descriptions. The script's own disables carry their reasons.
# usage: shellcheck.bash VELK
set -u
here=$(dirname "$(readlink -f "$0")")
# shellcheck source=../lib.bash
source "$here/../lib.bash"
command -v shellcheck >/dev/null || skip "needs shellcheck (Debian: apt-get install shellcheck; Arch: pacman -S shellcheck)"
# shellcheck disable=SC2317 # called through check_silent
lint() {
    # shellcheck disable=SC2086 # the empty flag is no argument
    "$1" completion bash $2 | shellcheck --shell=bash --severity=style -
}
check_silent "shellcheck, with descriptions" lint "$1" ""
check_silent "shellcheck, --no-descriptions" lint "$1" --no-descriptions
finish
