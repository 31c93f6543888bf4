#!/bin/bash
# The script splits a plain line (letters, digits, spaces and a few safe
# punctuation characters, the cursor at its end) itself, without the
# splitting function it otherwise calls. This driver generates many such
# lines and checks that the words the request is built from are the ones
# that the splitting function gives: bash-completion's _init_completion, or
# in plain mode the script's own __velk_init_completion. It also checks that
# lines outside that set still go through the splitting function.
#
# usage: plain-lines.bash VELK SOURCE_DIR MODE   (MODE: bc or plain)
set -u
velk=$1 src=$2 mode=$3
here=$(dirname "$(readlink -f "$0")")
# shellcheck source=lib.bash
source "$here/lib.bash"

export LC_ALL=C.UTF-8
setup_work "$velk" "$src"
if [[ $mode == bc ]]; then
    [[ -r /usr/share/bash-completion/bash_completion ]] ||
        skip "needs bash-completion (Debian: apt-get install bash-completion; Arch: pacman -S bash-completion)"
    # shellcheck source=/dev/null
    source /usr/share/bash-completion/bash_completion
    splitter=_init_completion
else
    splitter=__velk_init_completion
fi
# shellcheck source=/dev/null
source "$WORK/velk.bash"

# The splitting function, counted; the request and its answer replaced by a
# note of the words they would get.
eval "__counted_splitter() $(declare -f "$splitter" | tail -n +2)"
eval "$splitter() { SPLITS=\$((SPLITS + 1)); __counted_splitter \"\$@\"; }"
# shellcheck disable=SC2317 # called by the script
__velk_get_completion_results() {
    GOT_WORDS=("${words[@]}")
}
# shellcheck disable=SC2317 # called by the script
__velk_process_completion_results() { :; }

# Sets COMP_* for LINE with the cursor at POINT (its end when not given).
set_line() {
    COMP_LINE=$1
    COMP_POINT=${2:-${#1}}
    split_line "$COMP_LINE" "$COMP_POINT"
    COMP_TYPE=9 COMP_KEY=9
}

# What the splitting function makes of the line, cut at the current word as
# the script cuts it: the words before it and the part of it before the
# cursor (none when that is only white space).
reference() {
    # shellcheck disable=SC2034 # set by the splitting function
    local cur prev words cword split
    WANT_WORDS=()
    __counted_splitter -n =: || return 0
    [[ $cur != *[![:space:]]* ]] && cur=""
    WANT_WORDS=("${words[@]:0:cword}" "$cur")
}

# Completes the line; sets GOT_WORDS and SPLITS.
complete_line() {
    GOT_WORDS=() SPLITS=0
    __start_velk
}

show() {
    local IFS='|'
    REPLY="(${*})"
}

# Generated plain lines: the program word, then words of the allowed
# characters (with "=" and ":", which readline splits at, more often),
# separated by one or more spaces, sometimes ending in spaces.
chars=(a b c x Y Z 0 7 - - _ . / "," + @ % "=" "=" : :)
RANDOM=20261220
for ((n = 0; n < 1500; n++)); do
    line=velk
    for ((w = RANDOM % 5; w >= 0; w--)); do
        line+=" "
        ((RANDOM % 4 == 0)) && line+=" "
        for ((k = RANDOM % 7; k > 0; k--)); do
            line+=${chars[RANDOM % ${#chars[@]}]}
        done
    done
    ((RANDOM % 3 == 0)) && line+=" "
    set_line "$line"
    complete_line
    check_equal "generated: '$line'" "split by the script itself" 0 "$SPLITS"
    show "${GOT_WORDS[@]}"
    got=$REPLY
    reference
    show "${WANT_WORDS[@]}"
    check_equal "generated: '$line'" "words" "$REPLY" "$got"
done

# Lines that are not plain, or a cursor before the end: the splitting
# function decides.
# shellcheck disable=SC2016 # the lines hold "$" as typed
for line in "velk 'a b'" 'velk $HOME' 'velk ~/x' 'velk a\ b' 'velk a*' 'velk >x ' $'velk a\tb' \
    'velk café' 'velk a;b' 'velk {a,b}'; do
    set_line "$line"
    complete_line
    check_equal "not plain: '$line'" "split by $splitter" 1 "$SPLITS"
done
# A user who puts "," in COMP_WORDBREAKS makes readline break words there,
# and the splitting function with it.
saved=$COMP_WORDBREAKS
COMP_WORDBREAKS+=,
set_line "velk a,b"
COMP_WORDS=(velk a "," b) COMP_CWORD=3
complete_line
check_equal "readline breaks at ," "split by $splitter" 1 "$SPLITS"
show "${GOT_WORDS[@]}"
check_equal "readline breaks at ," "words" "(velk|a|,|b)" "$REPLY"
COMP_WORDBREAKS=$saved
set_line "velk ins foo" 8
complete_line
check_equal "cursor before the end" "split by $splitter" 1 "$SPLITS"
show "${GOT_WORDS[@]}"
check_equal "cursor before the end" "words" "(velk|ins)" "$REPLY"

finish
