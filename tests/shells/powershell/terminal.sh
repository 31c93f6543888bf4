#!/usr/bin/env bash
# Types the rows of terminal.tsv into an interactive pwsh in tmux and checks
# the line after the keys, what the screen shows and the request logged.
#
#   terminal.sh <pwsh> <work dir> <velk> <scenarios.tsv> <terminal.tsv>
#
# The work dir is run.sh's: bin/ holds the stand-in as velk (first on PATH),
# cwd/ the scenarios' files, velk.ps1 the script. Key handlers in the shell
# append to a sync file: F12 the line being edited, F11 clears the line and
# the screen, F5/F6/F7 bind Tab to Complete/MenuComplete/TabCompleteNext.
# Each step waits for its line in that file, never for time to pass.
set -euo pipefail
pwsh=$1 work=$2 velk=$3 scenarios=$4 rows=$5
# shellcheck source=../lib.bash
source "$(dirname "$(readlink -f "$0")")/../lib.bash"
sync=$work/sync rc=$work/rc.ps1
TMUX_SOCKET=$work/tmux.sock
: >"$sync"
load_cases "$scenarios"

cat >"$rc" <<EOF
Set-PSReadLineOption -PredictionSource None -HistorySaveStyle SaveNothing -BellStyle None
function prompt { 'PS> ' }
. '$work/velk.ps1'
Set-PSReadLineKeyHandler -Key F12 -ScriptBlock {
    \$line = \$cursor = \$null
    [Microsoft.PowerShell.PSConsoleReadLine]::GetBufferState([ref]\$line, [ref]\$cursor)
    Add-Content -LiteralPath '$sync' -Value "line [\$line]"
}
Set-PSReadLineKeyHandler -Key F11 -ScriptBlock {
    [Microsoft.PowerShell.PSConsoleReadLine]::RevertLine()
    [Microsoft.PowerShell.PSConsoleReadLine]::ClearScreen()
    Add-Content -LiteralPath '$sync' -Value 'reset'
}
foreach (\$Bound in @{ Key = 'F5'; Mode = 'Complete' }, @{ Key = 'F6'; Mode = 'MenuComplete' },
        @{ Key = 'F7'; Mode = 'TabCompleteNext' }) {
    \$Mode = \$Bound.Mode
    Set-PSReadLineKeyHandler -Key \$Bound.Key -ScriptBlock ([scriptblock]::Create(
        "Set-PSReadLineKeyHandler -Key Tab -Function \$Mode; Add-Content -LiteralPath '$sync' -Value 'mode \$Mode'"))
}
Set-Location -LiteralPath '$work/cwd'
Add-Content -LiteralPath '$sync' -Value 'ready'
EOF

tmux_session pwsh 120 40 env -i HOME="$HOME" PATH="$PATH" TERM=tmux-256color \
    POWERSHELL_TELEMETRY_OPTOUT=1 POWERSHELL_UPDATECHECK=Off \
    DOTNET_CLI_TELEMETRY_OPTOUT=1 DOTNET_NOLOGO=1 \
    "$pwsh" -NoLogo -NoProfile -NoExit -File "$rc"
# The tmux server outlives a killed test unless stopped here.
trap tmux_stop EXIT
trap 'exit 1' TERM INT HUP
WAIT_PANE=pwsh

synced=0 sync_line=
# Waits until the sync file has one more line, and keeps it in sync_line.
next_sync() {
    synced=$((synced + 1))
    wait_lines "$sync" "$synced" 180 || exit 1  # pwsh is slow on a loaded machine
    sync_line=$SYNC_LAST
}
# Checks the line that the shell wrote to the sync file.
expect_sync() {
    next_sync
    [[ $sync_line == "$1" ]] || {
        echo "the shell wrote [$sync_line] instead of [$1]" >&2
        exit 1
    }
}
# The screen of an open menu: nothing else marks it as drawn, so wait for
# the text itself.
wait_screen() {
    local deadline=$((SECONDS + 30))
    until tmx capture-pane -p | grep -qF -- "$1"; do
        ((SECONDS > deadline)) && return 1
        sleep 0.05
    done
}

expect_sync ready
# The rc has run, but keys sent before PSReadLine reads them can be lost on a
# slow machine (the console is still being set up). F12 only reports the
# line: send it until the report comes, and count the sync lines from there.
ready_deadline=$((SECONDS + 180))
until (($(wc -l <"$sync") > synced)); do
    ((SECONDS > ready_deadline)) && { echo "pwsh never read a key; the screen:" >&2; tmx capture-pane -p >&2; exit 1; }
    tmx send-keys F12
    for _ in $(seq 100); do
        (($(wc -l <"$sync") > synced)) && break
        sleep 0.05
    done
done
# A report sent again may still be on its way: let it land, then go on from
# the last line.
sleep 0.5
synced=$(wc -l <"$sync")
declare -A mode_key=([Complete]=F5 [MenuComplete]=F6 [TabCompleteNext]=F7)
mode=
while IFS=$'\t' read -r row_mode case keys want_line want_screen; do
    [[ -z $row_mode || $row_mode == \#* ]] && continue
    if [[ $row_mode != "$mode" ]]; then
        tmx send-keys "${mode_key[$row_mode]}"
        expect_sync "mode $row_mode"
        mode=$row_mode
    fi
    if [[ $case == real:* ]]; then
        line=${case#real:}
        ln -sf "$velk" "$work/bin/velk"
    elif [[ -v "CASE_LINE[$case]" ]]; then
        line=${CASE_LINE[$case]}
        printf '%s' "${CASE_ANSWER[$case]}" >"$work/bin/answer"
    else
        fail "$row_mode: no scenario named $case"
        continue
    fi
    : >"$work/bin/log"

    tmx send-keys -l -- "$line"
    problems=()
    for key in $keys; do
        if [[ $key == '?' ]]; then
            wait_screen "$want_screen" || problems+=("the screen never showed: $want_screen")
        else
            tmx send-keys "$key"
        fi
    done
    tmx send-keys F12
    next_sync
    got=$sync_line
    screen=$(tmx capture-pane -p)
    [[ $got == "line $want_line" ]] || problems+=("line after ${keys}: ${got#line } expected: $want_line")
    if [[ -n $want_screen && $keys != *'?'* ]] && ! grep -qF -- "$want_screen" <<<"$screen"; then
        problems+=("the screen does not show: $want_screen")
    fi
    if [[ $case != real:* ]]; then
        # Every request made for the row is the shared one.
        logged=$(sort -u "$work/bin/log")
        [[ $logged == "${CASE_REQUEST[$case]}" ]] ||
            problems+=("requests: $(tr '\n' '|' <"$work/bin/log") expected: ${CASE_REQUEST[$case]}")
    else
        cp "$(dirname "$scenarios")/stand-in" "$work/bin/velk.new"
        mv -f "$work/bin/velk.new" "$work/bin/velk"
    fi

    if ((${#problems[@]})); then
        mapfile -t shown < <(sed -e '/^$/d' -e 's/^/| /' <<<"$screen")
        fail "$mode: $case, $keys" "${problems[@]}" "${shown[@]}"
    else
        pass
    fi
    tmx send-keys F11
    expect_sync reset
done <"$rows"

finish
