#!/usr/bin/env bash
# Runs one part of the PowerShell completion tests in the real pwsh:
#
#   run.sh function|checks|terminal <velk binary> <source dir>
#
# function: every shared scenario through TabExpansion2, compared with
#           expected.txt; checks: checks.ps1 and the script's text, install
#           location included; terminal: terminal.sh, pwsh in tmux.
# Exits 77 (skipped) when pwsh, or tmux for the terminal part, is missing.
# The checks are functions that check_silent calls by name.
# shellcheck disable=SC2317
set -euo pipefail
part=$1
velk=$(readlink -f "$2")
src=$(readlink -f "$3")
here=$src/tests/shells/powershell
shared=$src/tests/shells
# shellcheck source=../lib.bash
source "$shared/lib.bash"

if [[ -x $HOME/.dotnet/tools/pwsh ]]; then
    pwsh=$HOME/.dotnet/tools/pwsh
elif command -v pwsh >/dev/null; then
    pwsh=$(command -v pwsh)
else
    skip "needs pwsh in ~/.dotnet/tools or on PATH (Debian: dotnet tool install" \
        "--global PowerShell; Arch: the AUR package powershell-bin)"
fi
if [[ $part == terminal ]] && ! command -v tmux >/dev/null; then
    skip "needs tmux (Debian: apt-get install tmux; Arch: pacman -S tmux)"
fi

work=$(mktemp -d)
cleanup() { rm -rf "$work"; }
trap cleanup EXIT
trap 'exit 1' TERM INT HUP

# The stand-in first on PATH, and the scenarios' working directory.
mkdir -p "$work/home" "$work/scratch"
install_stand_in "$work/bin"
make_fixture "$work/cwd"
"$velk" completion powershell >"$work/velk.ps1"

# pwsh keeps caches and history under HOME: give it one of its own.
export HOME=$work/home PATH=$work/bin:$PATH
export POWERSHELL_TELEMETRY_OPTOUT=1 POWERSHELL_UPDATECHECK=Off
export DOTNET_CLI_TELEMETRY_OPTOUT=1 DOTNET_NOLOGO=1
unset BASH_COMP_DEBUG_FILE VELK_ACTIVE_HELP VELK_COMPLETION_DESCRIPTIONS \
    XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME
pwsh_run() { "$pwsh" -NoLogo -NoProfile -NonInteractive "$@"; }

case $part in
function)
    # Strict mode is PowerShell's "set -u": a user may have it on, and the
    # completer must give the same results there.
    for strict in '' -Strict; do
        pwsh_run -File "$here/complete.ps1" "$shared/scenarios.tsv" "$here/expected.txt" \
            "$work/velk.ps1" "$work/bin" "$work/cwd" $strict >"$work/actual" 2>"$work/stderr" || {
            cat "$work/actual" "$work/stderr"
            exit 1
        }
        check_silent "every scenario offers what expected.txt says${strict:+, in strict mode}" \
            diff -u <(grep -v -e '^#' -e '^$' "$here/expected.txt") "$work/actual"
        # The stand-in writes to standard error on every call.
        check_silent "nothing reaches the terminal from the program${strict:+, in strict mode}" \
            cat "$work/stderr"
    done
    ;;
checks)
    header_is_padded() {
        local want
        want=$(printf '# powershell completion for %-36s -*- shell-script -*-' velk)
        [[ $(head -n 1 "$work/velk.ps1") == "$want" ]] || head -n 1 "$work/velk.ps1"
    }
    check_silent 'the header line pads the name to 36 columns' header_is_padded
    only_request_word_differs() {
        "$velk" completion powershell --no-descriptions >"$work/nodesc.ps1"
        grep -c -w __completeNoDesc "$work/nodesc.ps1" | grep -qx 1 ||
            echo "__completeNoDesc is not there exactly once"
        diff "$work/velk.ps1" <(sed 's/\b__completeNoDesc\b/__complete/' "$work/nodesc.ps1")
    }
    check_silent '--no-descriptions changes the request word only' only_request_word_differs
    # Where the completion command's help says to put it: the profile.
    loads_from_profile() {
        mkdir -p "$HOME/.config/powershell"
        cp "$work/velk.ps1" "$HOME/.config/powershell/Microsoft.PowerShell_profile.ps1"
        printf 'install\tinstalls a package\n:4\n' >"$work/bin/answer"
        local got
        got=$(cd "$work/cwd" && "$pwsh" -NoLogo -NonInteractive -Command \
            '(TabExpansion2 -inputScript "velk ins" -cursorColumn 8).CompletionMatches.CompletionText')
        # Tab is PSReadLine's Complete here, which puts a space after it.
        [[ $got == 'install ' ]] || echo "offered from the profile: [$got]"
        rm "$HOME/.config/powershell/Microsoft.PowerShell_profile.ps1"
    }
    check_silent 'the script works from the PowerShell profile' loads_from_profile
    # A wildcard on the line reaches the program as typed, however many files it would
    # match. The press runs with its CPU time bounded and its heap capped: a safety limit
    # on the test, not a measure of speed.
    wildcard_goes_as_typed() {
        mkdir "$work/many" && (cd "$work/many" && seq 20000 | xargs touch)
        printf ':4\n' >"$work/bin/answer"
        : >"$work/bin/log"
        # shellcheck disable=SC2016 # PowerShell code
        (cd "$work" && ulimit -t 60 && DOTNET_GCHeapHardLimit=0x20000000 timeout 120 "$pwsh" \
            -NoLogo -NoProfile -NonInteractive -Command '. ./velk.ps1
                $Line = "velk install many/* "
                # Nothing fits: the completer returns the lone empty string, which
                # TabExpansion2 rejects (see expected.txt).
                try { $null = TabExpansion2 -inputScript $Line -cursorColumn $Line.Length } catch {}')
        local want="__complete install many/\\* ''"
        [[ $(<"$work/bin/log") == "$want" ]] || echo "request: $(head -c 200 "$work/bin/log")"
        rm -rf "$work/many"
    }
    check_silent 'a wildcard over 20,000 files goes to the program as typed' wildcard_goes_as_typed
    pwsh_run -File "$here/checks.ps1" "$velk" "$work/bin" "$work/cwd" "$work/scratch" </dev/null || fail "checks.ps1"
    ;;
terminal)
    bash "$here/terminal.sh" "$pwsh" "$work" "$velk" "$shared/scenarios.tsv" \
        "$here/terminal.tsv" || fail "terminal.sh"
    ;;
*)
    echo "unknown part: $part" >&2
    exit 2
    ;;
esac
finish
