#!/usr/bin/env zsh
# An interactive zsh on a pseudo-terminal, compinit loaded with velk's _velk
# and zsh's own _git: PRESSES Tab presses on "velk ins" and on "git che",
# alternating. Tab is bound to a widget that times the completion widget it
# runs. Prints the median time of one press in microseconds for velk, then
# for git.
#
# usage: zsh -f press.zsh PRESSES FPATH_DIR WORK_DIR
#   (velk and git on PATH, the working directory a git repository)
emulate -R zsh
zmodload zsh/zpty zsh/datetime zsh/system
integer presses=$1
fpdir=$2 work=$3
log=$work/zsh-press.log
: >$log
# zpty evaluates its command line: every value quoted.
zpty P "env -i HOME=${(q)work} PATH=${(q)PATH} TERM=dumb LANG=C.UTF-8 PS1='> ' zsh -f -i" || exit 1
zpty -w P "fpath=(${(q)fpdir} \$fpath); autoload -Uz compinit && compinit -u -d ${(q)work}/zcompdump"
zpty -w P 'zmodload zsh/datetime; unsetopt beep; zstyle ":completion:*" list-prompt ""'
zpty -w P "__timed() { local t0=\$EPOCHREALTIME; zle complete-word; print -r -- \$(( (EPOCHREALTIME - t0) * 1000000 )) >>${(q)log} }"
zpty -w P '__mark() { BUFFER=; print -rn -- "<<""$1>>" }; __done() { __mark done }; zle -N __timed; zle -N __done'
zpty -w P 'bindkey "^I" __timed; bindkey "^T" __done; print -rn -- "<<""ready>>"'

# Reads the pseudo-terminal until MARKER; fails after 30 s.
wait_for() {
    local chunk buf=
    float deadline=$(( EPOCHREALTIME + 5 ))
    while [[ $buf != *"$1"* ]]; do
        if (( EPOCHREALTIME > deadline )) || ! zpty -r -t P chunk; then
            (( EPOCHREALTIME > deadline )) && { print -u2 "zsh did not answer: ${(q+)buf[-300,-1]}"; return 1 }
            zselect -t 1 2>/dev/null || sleep 0.01
            continue
        fi
        buf+=$chunk
    done
}
zmodload zsh/zselect
wait_for '<<ready>>' || exit 1
# One press of each first, to load what each completion loads once; its time
# is dropped.
integer i
for line in 'velk ins' 'git che' ; do
    zpty -w -n P "$line"$'\t\x14'
    wait_for '<<done>>' || exit 1
done
: >$log
for (( i = 0; i < presses; i++ )); do
    for line in 'velk ins' 'git che'; do
        zpty -w -n P "$line"$'\t\x14'
        wait_for '<<done>>' || exit 1
    done
done
zpty -d P
local -a times velk git
times=("${(@f)$(<$log)}")
for (( i = 1; i <= ${#times}; i += 2 )); do
    velk+=(${times[i]%.*})
    git+=(${times[i + 1]%.*})
done
velk=(${(n)velk}) git=(${(n)git})
print -r -- ${velk[(#velk + 1) / 2]}
print -r -- ${git[(#git + 1) / 2]}
