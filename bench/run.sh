#!/usr/bin/env bash
# Start-up cost of velk's hot paths, a Tab press and an install, as ratios:
# each hot command against /bin/true (instructions counted by callgrind, which
# repeat on any machine; median peak resident set and median wall time, each
# command run after a /bin/true run of its own, round after round), for each
# velk given (the bench target gives the build's own and the same objects
# linked the other way: a static PIE and one on the system's C library); the
# Tab press on "velk ins" in bash, zsh and fish against each shell's own
# completion of "git che", and in bash, fish and PowerShell against its floor
# (bash: the request alone; fish and PowerShell: a minimal completer running
# the same request); then bench/install.sh with the first velk.
#
# usage: bench/run.sh SPAWN VELK [VELK...]
#   SPAWN is bench/spawn.cpp built (velk_bench_spawn). BENCH_RUNS (300) and
#   BENCH_PRESSES (200) set the number of runs and presses; BENCH_INSTALL=0
#   leaves the install out. A part whose tools are missing (valgrind, git,
#   zsh, fish, bash-completion, pacman) is left out, saying so.
set -euo pipefail
usage="usage: bench/run.sh SPAWN VELK [VELK...]"
spawn=$(readlink -f "${1:?$usage}")
: "${2:?$usage}"
velks=()
for v in "${@:2}"; do
    velks+=("$(readlink -f "$v")")
done
velk=${velks[0]}
runs=${BENCH_RUNS:-300}
presses=${BENCH_PRESSES:-200}
here=$(dirname "$(readlink -f "$0")")

# pwsh as a .NET global tool lives under the user's HOME, which the presses
# below replace.
pwsh=$HOME/.dotnet/tools/pwsh
[[ -x $pwsh ]] || pwsh=$(command -v pwsh || true)

work=$(mktemp -d "${TMPDIR:-/tmp}/velk-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/repo" "$work/fpath" "$work/home"
ln -s "$velk" "$work/bin/velk"

ratio() {
    awk -v a="$1" -v b="$2" 'BEGIN {if (a == "n/a" || b == "n/a" || b == 0) print "n/a"; else printf "%.2f\n", a / b}'
}

# How a velk is linked, for the column headings.
link_kind() {
    local headers
    if ! headers=$(LC_ALL=C readelf -hlW "$1" 2>/dev/null); then
        basename -- "$1"
    elif grep -q INTERP <<<"$headers"; then
        echo "shared glibc"
    elif grep -Eq 'Type: +DYN' <<<"$headers"; then
        echo "static PIE"
    else
        echo "static"
    fi
}

cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
echo "Machine: ${cpu:-unknown CPU}, $(nproc) cores, $(uname -sr); load average $(cut -d' ' -f1-3 /proc/loadavg)"
for v in "${velks[@]}"; do
    echo "velk: $v ($(link_kind "$v"))"
done
echo

# --- hot commands ------------------------------------------------------------
# Every program pays the C library's start-up scan of its environment, so the
# hot commands run in one fixed environment, that of a typical desktop
# session, and not in whatever this shell has.
session_env=(env -i "HOME=$work/home" "PATH=/usr/local/bin:/usr/bin:/bin" "TERM=xterm-256color"
    "LANG=en_US.UTF-8" "USER=user" "LOGNAME=user" "SHELL=/bin/bash" "PWD=$work"
    "XDG_RUNTIME_DIR=/run/user/1000" "XDG_SESSION_TYPE=wayland" "XDG_SESSION_DESKTOP=gnome"
    "XDG_CURRENT_DESKTOP=GNOME" "XDG_DATA_DIRS=/usr/local/share:/usr/share" "DISPLAY=:0"
    "WAYLAND_DISPLAY=wayland-0" "DBUS_SESSION_BUS_ADDRESS=unix:path=/run/user/1000/bus"
    "EDITOR=vim" "VISUAL=vim" "PAGER=less" "LESS=-R" "COLORTERM=truecolor" "SHLVL=1"
    "MAIL=/var/spool/mail/user" "HISTSIZE=10000" "HISTCONTROL=ignoreboth"
    "SSH_AUTH_SOCK=/run/user/1000/ssh-agent.socket" "MOTD_SHOWN=pam" "OLDPWD=$work/home"
    "GPG_TTY=/dev/pts/0" "_=/usr/bin/velk")
instructions() {
    if ! command -v valgrind >/dev/null; then
        echo n/a
        return
    fi
    "${session_env[@]}" valgrind --tool=callgrind --callgrind-out-file="$work/callgrind" "$@" \
        >/dev/null 2>&1 || true
    awk '/^summary:/ {print $2}' "$work/callgrind"
}

hot=("__complete ''" "__complete ins" "completion bash" "__complete install -" "--help"
    "install --help")
hot_argv=(__complete '' -- __complete ins -- completion bash -- __complete install - -- --help
    -- install --help)
# hot_words I: the words of hot command I in the array words.
hot_words() {
    local i=0 w
    words=()
    for w in "${hot_argv[@]}"; do
        if [[ $w == -- ]]; then
            i=$((i + 1))
        elif ((i == $1)); then
            words+=("$w")
        fi
    done
}
# /bin/true as the reference, then every hot command of every velk.
commands=(/bin/true)
for v in "${velks[@]}"; do
    for ((k = 0; k < ${#hot[@]}; k++)); do
        hot_words "$k"
        commands+=(-- "$v" "${words[@]}")
    done
done
mapfile -t timings < <("${session_env[@]}" "$spawn" "$runs" "${commands[@]}")
command -v valgrind >/dev/null || echo "(valgrind is not installed: no instruction counts)"

columns='%12s %6s %8s %6s %8s %6s'
row_format="%-26s"
heading=("")
for v in "${velks[@]}"; do
    row_format+="  $columns"
    heading+=("$(link_kind "$v")" "" "" "" "" "")
done
row_format+='\n'
# shellcheck disable=SC2059 # the format is built above
printf "$row_format" "${heading[@]}"
row=(command)
for v in "${velks[@]}"; do
    row+=(instructions ratio "RSS KiB" ratio "wall us" ratio)
done
# shellcheck disable=SC2059
printf "$row_format" "${row[@]}"
base_ins=$(instructions /bin/true)
read -r base_us base_rss _ <<<"${timings[0]}"
row=(/bin/true)
for v in "${velks[@]}"; do
    row+=("$base_ins" 1.00 "$base_rss" 1.00 "$base_us" 1.00)
done
# shellcheck disable=SC2059
printf "$row_format" "${row[@]}"
for ((k = 0; k < ${#hot[@]}; k++)); do
    hot_words "$k"
    row=("velk ${hot[k]}")
    for ((b = 0; b < ${#velks[@]}; b++)); do
        ins=$(instructions "${velks[b]}" "${words[@]}")
        read -r us rss ref_us ref_rss <<<"${timings[1 + b * ${#hot[@]} + k]}"
        row+=("$ins" "$(ratio "$ins" "$base_ins")" "$rss" "$(ratio "$rss" "$ref_rss")" "$us"
            "$(ratio "$us" "$ref_us")")
    done
    # shellcheck disable=SC2059
    printf "$row_format" "${row[@]}"
done
echo "(the floor of velk __complete '' and velk __complete ins: 0.60 of /bin/true's instructions;"
echo " wall and RSS: medians of $runs runs, each after a /bin/true run of its own, whose median"
echo " the ratio is against; instructions: callgrind, one run; each in the same environment of"
echo " $((${#session_env[@]} - 2)) variables, a desktop session's)"
echo

# --- Tab presses -------------------------------------------------------------
# git completes "git che" only inside a repository.
if command -v git >/dev/null; then
    git -C "$work/repo" init -q
fi
export PATH=$work/bin:$PATH HOME=$work/home
unset BASH_COMP_DEBUG_FILE
cd "$work/repo"

printf '%-28s %12s %12s %6s\n' "Tab press" "velk ins us" "git che us" ratio
press_row() {
    local shell=$1 velk_us git_us
    shift
    if ! { read -r velk_us && read -r git_us; } < <("$@" 2>"$work/press.err"); then
        printf '%-28s %s\n' "$shell" "left out: $(head -n 1 "$work/press.err")"
        return
    fi
    printf '%-28s %12s %12s %6s\n' "$shell" "$velk_us" "$git_us" "$(ratio "$velk_us" "$git_us")"
}
if ! command -v git >/dev/null; then
    echo "(git is not installed: no Tab presses to compare)"
else
    if [[ -r /usr/share/bash-completion/bash_completion && -r /usr/share/bash-completion/completions/git ]]; then
        press_row "bash (bash-completion)" bash "$here/press.bash" "$presses"
    else
        echo "(bash-completion or its git completion is missing: no bash row)"
    fi
    if command -v zsh >/dev/null; then
        "$velk" completion zsh >"$work/fpath/_velk"
        press_row "zsh (compinit, _git)" timeout 300 zsh -f "$here/press.zsh" "$presses" "$work/fpath" "$work"
    else
        echo "(zsh is not installed: no zsh row)"
    fi
    if command -v fish >/dev/null && [[ -r /usr/share/fish/completions/git.fish ]]; then
        # fish has no clock of its own: a fish with N presses of each, and one
        # with none, all interleaved; a press is the difference over N.
        fish_presses=$((presses / 4 > 0 ? presses / 4 : 1))
        # shellcheck disable=SC2016 # fish code, expanded by fish
        loop='velk completion fish | source; source /usr/share/fish/completions/git.fish
              complete -C "velk ins" >/dev/null; complete -C "git che" >/dev/null
              for i in (seq $argv[2]); complete -C $argv[1] >/dev/null; end'
        # The fish with no presses is the reference that each one follows.
        mapfile -t fish_times < <("$spawn" 5 fish --no-config -c "$loop" x 0 \
            -- fish --no-config -c "$loop" 'velk ins' "$fish_presses" \
            -- fish --no-config -c "$loop" 'git che' "$fish_presses")
        read -r fv _ fv0 _ <<<"${fish_times[1]}"
        read -r fg _ fg0 _ <<<"${fish_times[2]}"
        fv=$(((fv - fv0) / fish_presses)) fg=$(((fg - fg0) / fish_presses))
        printf '%-28s %12s %12s %6s\n' "fish (git.fish)" "$fv" "$fg" "$(ratio "$fv" "$fg")"
    else
        echo "(fish or its git completion is missing: no fish row)"
    fi
fi
echo "(medians of $presses presses, alternating; fish: $((presses / 4)) presses, 5 rounds)"
echo

# --- each Tab press against its floor ------------------------------------------
# bash: the request alone, $(exec velk __complete ins), in the same bash; fish:
# a minimal completion function running the same request (bench/press.fish);
# PowerShell: a minimal native completer running the same request
# (bench/press.ps1). Each alternates with its floor; the last column is the
# ratio the script keeps within.
ln -s "$velk" "$work/bin/velk-floor"
printf '%-28s %12s %12s %6s %6s\n' "Tab press on velk ins" "press us" "floor us" ratio "at most"
floor_row() {
    local name=$1 most=$2 press_us floor_us
    shift 2
    if ! { read -r press_us && read -r floor_us; } < <("$@" 2>"$work/press.err"); then
        printf '%-28s %s\n' "$name" "left out: $(head -n 1 "$work/press.err")"
        return
    fi
    printf '%-28s %12s %12s %6s %6s\n' "$name" "$press_us" "$floor_us" "$(ratio "$press_us" "$floor_us")" "$most"
}
if [[ -r /usr/share/bash-completion/bash_completion ]]; then
    floor_row "bash, bash-completion" 1.20 bash "$here/press.bash" "$presses" floor bc
fi
floor_row "bash, no bash-completion" 1.20 bash "$here/press.bash" "$presses" floor plain
if command -v fish >/dev/null; then
    # As above: fish has no clock of its own.
    fish_presses=$((presses / 4 > 0 ? presses / 4 : 1))
    # shellcheck disable=SC2016 # fish code, expanded by fish
    loop='velk completion fish | source; source $argv[3]
          complete -C "velk ins" >/dev/null; complete -C "velk-floor ins" >/dev/null
          for i in (seq $argv[2]); complete -C $argv[1] >/dev/null; end'
    mapfile -t fish_times < <("$spawn" 11 fish --no-config -c "$loop" x 0 "$here/press.fish" \
        -- fish --no-config -c "$loop" 'velk ins' "$fish_presses" "$here/press.fish" \
        -- fish --no-config -c "$loop" 'velk-floor ins' "$fish_presses" "$here/press.fish")
    read -r fv _ fv0 _ <<<"${fish_times[1]}"
    read -r ff _ ff0 _ <<<"${fish_times[2]}"
    fv=$(((fv - fv0) / fish_presses)) ff=$(((ff - ff0) / fish_presses))
    printf '%-28s %12s %12s %6s %6s\n' "fish" "$fv" "$ff" "$(ratio "$fv" "$ff")" 1.30
else
    echo "(fish is not installed: no fish row)"
fi
if [[ -n $pwsh ]]; then
    "$velk" completion powershell >"$work/velk.ps1"
    floor_row "PowerShell (PSReadLine)" 1.50 env POWERSHELL_TELEMETRY_OPTOUT=1 \
        POWERSHELL_UPDATECHECK=Off "$pwsh" -NoLogo -NoProfile -NonInteractive \
        -File "$here/press.ps1" "$presses" "$work/velk.ps1"
else
    echo "(pwsh is not installed: no PowerShell row)"
fi
echo "(medians of $presses alternating presses; fish: $((presses / 4)) presses, 11 rounds;"
echo " zsh stays at its floor, the git row of the table above)"

# --- install -----------------------------------------------------------------
echo
if [[ ${BENCH_INSTALL:-1} == 0 ]]; then
    echo "(BENCH_INSTALL=0: no install benchmark)"
else
    cd "$here"
    bash "$here/install.sh" "$velk"
fi
