#!/bin/bash
# Runs shellcheck on the bash script as velk writes it, with and without
# descriptions. The script's own disables carry their reasons.
# usage: shellcheck.bash VELK
set -u
command -v shellcheck >/dev/null || {
    echo "SKIP: needs shellcheck (Debian: apt-get install shellcheck; Arch: pacman -S shellcheck)"
    exit 77
}
status=0
for flag in "" --no-descriptions; do
    # shellcheck disable=SC2086 # the empty flag is no argument
    "$1" completion bash $flag | shellcheck --shell=bash --severity=style - || status=1
done
if ((status == 0)); then
    echo "1 passed, 0 failed"
else
    echo "0 passed, 1 failed"
fi
exit "$status"
