#!/usr/bin/env bash
# Start-up cost of velk's hot paths, and of a Tab press, as ratios: each hot
# command against /bin/true (instructions counted by callgrind, which repeat
# on any machine; median peak resident set and median wall time over
# interleaved runs), and the Tab press on "velk ins" in bash, zsh and fish
# against each shell's own completion of "git che".
#
# usage: bench/run.sh VELK SPAWN [RUNS] [PRESSES]
#   SPAWN is bench/spawn.cpp built (velk_bench_spawn). A part whose tools are
#   missing (valgrind, git, zsh, fish, bash-completion) is left out, saying so.
set -euo pipefail
velk=$(readlink -f "${1:?usage: bench/run.sh VELK SPAWN [RUNS] [PRESSES]}")
spawn=$(readlink -f "${2:?usage: bench/run.sh VELK SPAWN [RUNS] [PRESSES]}")
runs=${3:-300}
presses=${4:-200}
here=$(dirname "$(readlink -f "$0")")

work=$(mktemp -d "${TMPDIR:-/tmp}/velk-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/repo" "$work/fpath" "$work/home"
ln -s "$velk" "$work/bin/velk"

ratio() {
    awk -v a="$1" -v b="$2" 'BEGIN {if (a == "n/a" || b == "n/a" || b == 0) print "n/a"; else printf "%.2f\n", a / b}'
}

cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
echo "Machine: ${cpu:-unknown CPU}, $(nproc) cores, $(uname -sr); load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo "velk: $velk ($(file -b "$velk" | cut -d, -f1-2 | sed 's/ELF 64-bit LSB //'))"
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

names=(/bin/true "velk __complete ''" "velk __complete ins" "velk completion bash"
    "velk __complete install -" "velk --help" "velk install --help")
commands=(/bin/true -- "$velk" __complete '' -- "$velk" __complete ins -- "$velk" completion bash
    -- "$velk" __complete install - -- "$velk" --help -- "$velk" install --help)
mapfile -t timings < <("${session_env[@]}" "$spawn" "$runs" "${commands[@]}")
command -v valgrind >/dev/null || echo "(valgrind is not installed: no instruction counts)"

printf '%-28s %12s %6s %9s %6s %9s %6s\n' command instructions ratio "RSS KiB" ratio "wall us" ratio
base_ins=$(instructions /bin/true)
read -r base_us base_rss <<<"${timings[0]}"
i=0 start=0
for name in "${names[@]}"; do
    # The command's words: from start up to the next "--".
    argv=()
    for ((j = start; j < ${#commands[@]}; j++)); do
        [[ ${commands[j]} == -- ]] && break
        argv+=("${commands[j]}")
    done
    start=$((j + 1))
    ins=$(instructions "${argv[@]}")
    read -r us rss <<<"${timings[i]}"
    printf '%-28s %12s %6s %9s %6s %9s %6s\n' "$name" "$ins" "$(ratio "$ins" "$base_ins")" \
        "$rss" "$(ratio "$rss" "$base_rss")" "$us" "$(ratio "$us" "$base_us")"
    i=$((i + 1))
done
echo "(wall and RSS: medians of $runs interleaved runs; instructions: callgrind, one run;"
echo " each in the same environment of $((${#session_env[@]} - 2)) variables, a desktop session's)"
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
        mapfile -t fish_times < <("$spawn" 5 fish --no-config -c "$loop" 'velk ins' "$fish_presses" \
            -- fish --no-config -c "$loop" 'git che' "$fish_presses" -- fish --no-config -c "$loop" x 0)
        read -r fv _ <<<"${fish_times[0]}"
        read -r fg _ <<<"${fish_times[1]}"
        read -r f0 _ <<<"${fish_times[2]}"
        fv=$(((fv - f0) / fish_presses)) fg=$(((fg - f0) / fish_presses))
        printf '%-28s %12s %12s %6s\n' "fish (git.fish)" "$fv" "$fg" "$(ratio "$fv" "$fg")"
    else
        echo "(fish or its git completion is missing: no fish row)"
    fi
fi
echo "(medians of $presses presses, alternating; fish: $((presses / 4)) presses, 5 rounds)"
echo

# --- a bash Tab press against its floor: the request alone ---------------------
printf '%-28s %12s %12s %6s\n' "bash Tab press on velk ins" "press us" "request us" ratio
if [[ -r /usr/share/bash-completion/bash_completion ]]; then
    press_row "with bash-completion" bash "$here/press.bash" "$presses" floor bc
fi
press_row "without bash-completion" bash "$here/press.bash" "$presses" floor plain
echo "(request: \$(exec velk __complete ins) in the same bash; medians of $presses, alternating)"
