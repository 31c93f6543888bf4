#!/usr/bin/env bash
# A Tab press on a line of 20,000 words, in zsh and in PowerShell, takes about
# what the shell's own completion of ls takes on the same line: the script
# neither walks the line word by word in the shell nor has it read again as
# code. Each press is timed three times, alternating with ls, and the fastest
# of each compared; the margin is generous (a machine's load slows both, and
# PowerShell's ls has far less to do than a native program's completion).
#
# usage: long-line.bash zsh|powershell VELK SOURCE_DIR
set -euo pipefail
shell=$1 velk=$(readlink -f "$2") src=$(readlink -f "$3")
# shellcheck source=lib.bash
source "$src/tests/shells/lib.bash"
words=20000
case $shell in
zsh) factor=5 ;;
*) factor=10 ;;
esac

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/cwd" "$work/home" "$work/fpath"
ln -s "$velk" "$work/bin/velk"
touch "$work/cwd/a-file"
printf 'w%d ' $(seq "$words") >"$work/words"

# compare VELK_US LS_US: fails when velk's press takes over FACTOR times ls's and
# over 0.3 s more than it (a sanitizer build on a loaded machine may pass the
# ratio alone; the fault this catches costs far more than either).
compare() {
    if (($1 > factor * $2 && $1 - $2 > 300000)); then
        fail "$shell: a press on $words words" \
            "velk ins... $1 us, ls $2 us (more than ${factor}x, and over 0.3 s more)"
    else
        pass
    fi
}

case $shell in
zsh)
    command -v zsh >/dev/null || skip "needs zsh"
    "$velk" completion zsh >"$work/fpath/_velk"
    # An interactive zsh on a pseudo-terminal; the line is put in the buffer
    # whole (typed, zle would redraw it for every key), then Tab, timed.
    # shellcheck disable=SC2016 # zsh code
    times=$(cd "$work/cwd" && PATH=$work/bin:$PATH timeout 300 zsh -f -c '
        zmodload zsh/zpty zsh/datetime zsh/zselect
        work=$1
        zpty P "env -i HOME=${(q)work}/home PATH=${(q)PATH} TERM=dumb LANG=C.UTF-8 PS1=\"> \" zsh -f -i" || exit 1
        zpty -w P "fpath=(${(q)work}/fpath \$fpath); autoload -Uz compinit && compinit -u -d ${(q)work}/zcompdump"
        zpty -w P "zmodload zsh/datetime; unsetopt beep; zstyle \":completion:*\" list-prompt \"\""
        zpty -w P "__timed() { local t0=\$EPOCHREALTIME; zle complete-word; print -r -- \$(( (EPOCHREALTIME - t0) * 1000000 )) >>${(q)work}/times }"
        zpty -w P "__load() { BUFFER=\$(<${(q)work}/line); CURSOR=\$#BUFFER }; __done() { BUFFER=; print -rn -- \"<<\"\"done>>\" }"
        zpty -w P "zle -N __timed; zle -N __load; zle -N __done; bindkey \"^I\" __timed; bindkey \"^L\" __load; bindkey \"^T\" __done"
        wait_done() {
            local chunk buf=
            float deadline=$(( EPOCHREALTIME + 120 ))
            while [[ $buf != *"<<done>>"* ]]; do
                (( EPOCHREALTIME > deadline )) && { print -u2 "zsh did not answer"; exit 1 }
                zpty -r -t P chunk && buf+=$chunk || zselect -t 1 2>/dev/null
            done
        }
        zpty -w -n P $'\''\x14'\''
        wait_done
        for line in "velk ins" "ls a" "velk install $(<$work/words)" "ls $(<$work/words)" \
                "velk install $(<$work/words)" "ls $(<$work/words)" \
                "velk install $(<$work/words)" "ls $(<$work/words)"; do
            print -rn -- "$line" >$work/line
            zpty -w -n P $'\''\x0c\t\x14'\''
            wait_done
        done
        zpty -d P
        print -r -- "${(@)${(f)"$(<$work/times)"}%.*}"
    ' _ "$work")
    ;;
powershell)
    pwsh=$HOME/.dotnet/tools/pwsh
    [[ -x $pwsh ]] || pwsh=$(command -v pwsh) || skip "needs pwsh in ~/.dotnet/tools or on PATH"
    "$velk" completion powershell >"$work/velk.ps1"
    cat >"$work/long.ps1" <<'PS1'
param([string]$Work)
$ErrorActionPreference = "Stop"
. (Join-Path $Work "velk.ps1")
$Words = Get-Content -Raw -LiteralPath (Join-Path $Work "words")
$Lines = @("velk ins", "ls a") + @(1..3 | ForEach-Object { "velk install $Words", "ls $Words" })
$Times = foreach ($Line in $Lines) {
    $Watch = [Diagnostics.Stopwatch]::StartNew()
    [void](TabExpansion2 -inputScript $Line -cursorColumn $Line.Length)
    [long]($Watch.Elapsed.TotalMilliseconds * 1000)
}
$Times -join " "
PS1
    times=$(cd "$work/cwd" && HOME=$work/home PATH=$work/bin:$PATH POWERSHELL_TELEMETRY_OPTOUT=1 \
        POWERSHELL_UPDATECHECK=Off timeout 300 "$pwsh" -NoLogo -NoProfile -NonInteractive \
        -File "$work/long.ps1" "$work")
    ;;
*)
    echo "usage: long-line.bash zsh|powershell VELK SOURCE_DIR" >&2
    exit 2
    ;;
esac

# The first two presses load what each completion loads once.
read -r -a t <<<"$times"
((${#t[@]} == 8)) || { fail "$shell: the presses" "times: $times"; finish; }
velk_us=$(printf '%s\n' "${t[2]}" "${t[4]}" "${t[6]}" | sort -n | head -n 1)
ls_us=$(printf '%s\n' "${t[3]}" "${t[5]}" "${t[7]}" | sort -n | head -n 1)
echo "$shell, $words words: velk $velk_us us, ls $ls_us us (presses: $times)"
compare "$velk_us" "$ls_us"
finish
