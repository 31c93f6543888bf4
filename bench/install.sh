#!/usr/bin/env bash
# What `velk install` costs before and around makepkg: wall time and the
# processes velk starts, against the fewest that would do, with the real git
# and the real pacman over a sync database of Arch's size.
#
# usage: bench/install.sh VELK
#
# The sync database holds 14,000 generated packages (desc entries in a
# tar.gz, as pacman reads them; about 7.6 MB), 1,000 of them installed in a
# local database of the bench's own; pacman runs with a configuration of the
# bench's own, so nothing of the machine's is read or changed. The AUR is a
# directory of bare repositories reached through git's URL rewriting, so velk
# still clones https://aur.archlinux.org/NAME. makepkg is a stand-in that
# only succeeds: what is measured is velk's resolution and clone work.
#
# velk runs with a PATH of wrappers only: each logs its call and runs the
# real tool (git, pacman, vercmp) or the stand-in (makepkg), so every process
# velk starts is counted, and a tool it would start that has no wrapper
# fails the install instead of going uncounted. A wrapper adds a /bin/sh
# start (about a millisecond) to the wall time. The git wrapper can wait
# before each clone (BENCH_CLONE_DELAY_MS, here 0 and 200), as a real AUR
# further away would. curl is a stand-in for the AUR's RPC: after the same
# wait it answers an info request from the records the bench wrote beside
# each repository (name, base, version, depends), and a search with nothing.
#
# The minimum: one clone and one makepkg per package, and for each level of
# the dependency graph one pacman call of each kind it needs: -T where the
# level has dependencies, -Sp where -T leaves any unsatisfied, one RPC
# request where it holds AUR packages; and one -Q for a plan that holds AUR
# packages to build.
set -euo pipefail
velk=$(readlink -f "${1:?usage: bench/install.sh VELK}")

for tool in pacman git tar gzip awk; do
    if ! command -v "$tool" >/dev/null; then
        echo "(no $tool: no install benchmark)"
        exit 0
    fi
done
real_pacman=$(command -v pacman)
real_git=$(command -v git)
real_vercmp=$(command -v vercmp || true)
real_awk=$(command -v awk)
sleep_bin=$(command -v sleep)

work=$(mktemp -d "${TMPDIR:-/tmp}/velk-bench-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work"/{bin,db/local,db/sync,gen,root,cache,aur,rpc,src,home,run}
log=$work/calls.log

# --- the sync and local databases ---------------------------------------------
# Deterministic: the same database on every run (with the same awk). One awk
# writes every file into one stream, each after a line "@@ PATH", and the
# directories' names; then the directories are made, and a second awk splits
# the stream.
packages=14000 installed=1000
awk -v n="$packages" -v installed="$installed" -v all="$work/gen/all" -v dirs="$work/gen/dirs" \
    -v names_out="$work/gen/not-installed" '
function word(len,    s, i) {
    s = ""
    for (i = 0; i < len; i++) s = s substr("abcdefghijklmnopqrstuvwxyz", int(rand() * 26) + 1, 1)
    return s
}
function hex(len,    s, i) {
    s = ""
    for (i = 0; i < len; i++) s = s substr("0123456789abcdef", int(rand() * 16) + 1, 1)
    return s
}
function b64(len,    s, i) {
    s = ""
    for (i = 0; i < len; i++)
        s = s substr("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/", int(rand() * 64) + 1, 1)
    return s
}
BEGIN {
    srand(1)
    split("python perl lib haskell ruby go rust kde gnome xorg ttf texlive ocaml r nodejs java qt5 qt6 lua php", prefix, " ")
    for (i = 0; i < n; i++) {
        do {
            name = (rand() < 0.6 ? prefix[int(rand() * 20) + 1] "-" : "") word(3 + int(rand() * 9))
        } while (name in seen)
        seen[name] = 1
        names[i] = name
        version[i] = int(rand() * 30) "." int(rand() * 20) "." int(rand() * 10) "-" (1 + int(rand() * 3))
    }
    for (i = 0; i < n; i++) {
        name = names[i]
        # Dependencies on packages before it, most of them installed ones.
        deps = ""
        nd = i == 0 ? 0 : int(rand() * 7)
        for (d = 0; d < nd; d++) {
            j = rand() < 0.8 || i <= installed ? int(rand() * (i < installed ? i : installed)) : installed + int(rand() * (i - installed))
            deps = deps names[j] "\n"
        }
        provides = rand() < 0.3 ? "lib" word(4) ".so=" int(rand() * 9 + 1) "-64\n" : ""
        dir = name "-" version[i]
        print "sync/" dir > dirs
        printf "@@ sync/%s/desc\n", dir > all
        printf "%%FILENAME%%\n%s-%s-x86_64.pkg.tar.zst\n\n%%NAME%%\n%s\n\n%%BASE%%\n%s\n\n%%VERSION%%\n%s\n\n", name, version[i], name, name, version[i] > all
        printf "%%DESC%%\n%s %s %s %s %s\n\n%%CSIZE%%\n%d\n\n%%ISIZE%%\n%d\n\n", word(8), word(5), word(9), word(4), word(7), rand() * 5e6, rand() * 2e7 > all
        printf "%%MD5SUM%%\n%s\n\n%%SHA256SUM%%\n%s\n\n%%PGPSIG%%\n%s\n\n", hex(32), hex(64), b64(400) > all
        printf "%%URL%%\nhttps://%s.example.org/\n\n%%LICENSE%%\nGPL\n\n%%ARCH%%\nx86_64\n\n", word(8) > all
        printf "%%BUILDDATE%%\n%d\n\n%%PACKAGER%%\n%s %s <%s@archlinux.org>\n\n", 1.7e9 + rand() * 3e7, word(6), word(8), word(6) > all
        if (provides != "") printf "%%PROVIDES%%\n%s\n", provides > all
        if (deps != "") printf "%%DEPENDS%%\n%s\n", deps > all
        if (i < installed) {
            print "local/" dir > dirs
            printf "@@ local/%s/desc\n", dir > all
            printf "%%NAME%%\n%s\n\n%%VERSION%%\n%s\n\n%%BASE%%\n%s\n\n%%ARCH%%\nx86_64\n\n", name, version[i], name > all
            printf "%%BUILDDATE%%\n1700000000\n\n%%INSTALLDATE%%\n1700000000\n\n%%SIZE%%\n1000\n\n%%REASON%%\n1\n\n" > all
            if (provides != "") printf "%%PROVIDES%%\n%s\n", provides > all
            if (deps != "") printf "%%DEPENDS%%\n%s\n", deps > all
            printf "@@ local/%s/files\n%%FILES%%\n\n", dir > all
        }
        if (i >= installed) print name > names_out
    }
}'
(cd "$work/gen" && xargs mkdir -p <dirs && awk '/^@@ / {
        if (f != "") close(f)
        f = $2
        next
    }
    { print > f }' all)
mv "$work/gen/local"/* "$work/db/local"/
echo 9 >"$work/db/local/ALPM_DB_VERSION"
(cd "$work/gen/sync" && find . -mindepth 1 -maxdepth 1 -printf '%P\n' | sort >../entries &&
    tar -czf "$work/db/sync/bench.db" --owner=0 --group=0 -T ../entries)
rm -rf "$work/gen/sync" "$work/gen/local" "$work/gen/all"
cat >"$work/pacman.conf" <<EOF
[options]
RootDir = $work/root
DBPath = $work/db/
CacheDir = $work/cache/
LogFile = $work/pacman.log
GPGDir = $work/gnupg/
HookDir = $work/hooks/
Architecture = x86_64
SigLevel = Never

[bench]
Server = file://$work/repo
EOF

# --- the wrappers -------------------------------------------------------------
# Each appends its name and arguments to the log, then runs the tool.
wrapper() { # wrapper NAME LINE...: the script bin/NAME
    local name=$1
    shift
    {
        echo '#!/bin/sh'
        printf '%s\n' "printf '%s\\n' \"$name \$*\" >>'$log'"
        printf '%s\n' "$@"
    } >"$work/bin/$name"
    chmod +x "$work/bin/$name"
}
wrapper pacman "exec '$real_pacman' --config '$work/pacman.conf' \"\$@\""
wrapper git "if [ \"\$1\" = clone ] && [ \"\${BENCH_CLONE_DELAY_MS:-0}\" -gt 0 ]; then" \
    "    '$sleep_bin' \"\$(printf '%d.%03d' \$((BENCH_CLONE_DELAY_MS / 1000)) \$((BENCH_CLONE_DELAY_MS % 1000)))\"" \
    "fi" "exec '$real_git' \"\$@\""
delay_line="if [ \"\${BENCH_CLONE_DELAY_MS:-0}\" -gt 0 ]; then '$sleep_bin' \"\$(printf '%d.%03d' \$((BENCH_CLONE_DELAY_MS / 1000)) \$((BENCH_CLONE_DELAY_MS % 1000)))\"; fi"
# The URL is curl's last argument; each arg[]=NAME of an info request is
# answered with the record $work/rpc/NAME where there is one.
wrapper curl "$delay_line" 'for url; do :; done' \
    "case \"\$url\" in" \
    "*/rpc/v5/info\\?*) exec '$real_awk' -v url=\"\$url\" -v dir='$work/rpc' 'BEGIN {" \
    '    n = split(substr(url, index(url, "?") + 1), args, "&"); out = ""; c = 0' \
    '    for (i = 1; i <= n; i++) {' \
    '        f = dir "/" substr(args[i], 7)' \
    '        if ((getline line < f) > 0) { out = out (c ? "," : "") line; c++ }' \
    '        close(f)' \
    '    }' \
    '    printf "{\"version\":5,\"type\":\"multiinfo\",\"resultcount\":%d,\"results\":[%s]}", c, out' \
    "}';;" \
    "*) printf '%s' '{\"version\":5,\"type\":\"search\",\"resultcount\":0,\"results\":[]}';;" \
    "esac"
wrapper makepkg "exit 0"
if [[ -n $real_vercmp ]]; then
    wrapper vercmp "exec '$real_vercmp' \"\$@\""
fi

# A first look that pacman reads the database as intended.
if ! "$work/bin/pacman" -Sp --print-format %n -- "$(head -n 1 "$work/gen/not-installed")" >/dev/null 2>"$work/pacman.err"; then
    echo "(pacman cannot read the bench's database: $(head -n 1 "$work/pacman.err"); no install benchmark)"
    exit 0
fi
: >"$log"

# --- the local AUR --------------------------------------------------------------
# aur_package NAME DEPENDENCY...: a bare repository with a PKGBUILD and the
# .SRCINFO that the AUR keeps beside it.
aur_package() {
    local name=$1 src=$work/src/$1 dep
    shift
    mkdir "$src"
    {
        printf 'pkgbase = %s\n\tpkgdesc = bench package\n\tpkgver = 1\n\tpkgrel = 1\n\tarch = any\n' "$name"
        for dep in "$@"; do
            printf '\tdepends = %s\n' "$dep"
        done
        printf '\npkgname = %s\n' "$name"
    } >"$src/.SRCINFO"
    printf 'pkgname=%s\npkgver=1\npkgrel=1\narch=(any)\n' "$name" >"$src/PKGBUILD"
    {
        printf '{"Name":"%s","PackageBase":"%s","Version":"1-1","Depends":[' "$name" "$name"
        local sep=''
        for dep in "$@"; do
            printf '%s"%s"' "$sep" "$dep"
            sep=,
        done
        printf ']}\n'
    } >"$work/rpc/$name"
    "$real_git" init -q --bare "$work/aur/$name"
    "$real_git" --git-dir="$work/aur/$name" --work-tree="$src" add PKGBUILD .SRCINFO
    "$real_git" --git-dir="$work/aur/$name" --work-tree="$src" -c user.name=bench \
        -c user.email=bench@localhost commit -qm "$name"
}
# Names of 8 characters, as many of the AUR's are.
deps=()
for ((i = 1; i <= 1000; i++)); do
    printf -v name 'aur-%04d' "$i"
    aur_package "$name"
    deps+=("$name")
done
aur_package bench-flat-10 "${deps[@]:0:10}"
aur_package bench-flat-50 "${deps[@]:0:50}"
aur_package bench-flat-100 "${deps[@]:0:100}"
aur_package bench-flat-200 "${deps[@]:0:200}"
aur_package bench-flat-1000 "${deps[@]}"
aur_package chain-50
for ((i = 49; i >= 1; i--)); do
    printf -v name 'chain-%02d' "$i"
    printf -v next 'chain-%02d' $((i + 1))
    aur_package "$name" "$next"
done
aur_package bench-chain-50 chain-01
# 50 packages of the sync repository that are not installed.
mapfile -t repo_deps < <(awk 'NR % 200 == 1' "$work/gen/not-installed" | head -n 50)
aur_package bench-repo-50 "${repo_deps[@]}"

# --- the runs -------------------------------------------------------------------
# scenario TARGET LABEL AUR_PACKAGES LEVELS_WITH_DEPENDENCIES LEVELS_WITH_AUR
scenarios=(
    "bench-flat-10|flat, 10 aur dependencies|10|1|1"
    "bench-flat-50|flat, 50 aur dependencies|50|1|1"
    "bench-flat-200|flat, 200 aur dependencies|200|1|1"
    "bench-flat-1000|flat, 1000 aur dependencies|1000|1|1"
    "bench-chain-50|a chain of 50 aur dependencies|50|50|50"
    "bench-repo-50|50 repository dependencies|0|1|0"
)
env_vars=(HOME="$work/home" PATH="$work/bin" LANG=C.UTF-8 GIT_CONFIG_NOSYSTEM=1
    GIT_CONFIG_GLOBAL=/dev/null GIT_CONFIG_COUNT=1
    GIT_CONFIG_KEY_0="url.file://$work/aur/.insteadOf" GIT_CONFIG_VALUE_0="https://aur.archlinux.org/")
now() { date +%s%N; }
# count PATTERN: the logged calls that match PATTERN (an extended regular
# expression), whatever order their options come in.
count() { grep -Ec -- "$1" "$log" || true; }

printf '%-32s %6s %8s  %9s %7s  %5s %5s %5s %5s %5s %7s\n' install "delay" "wall s" processes minimum \
    git -T -Sp -Q rpc makepkg
for delay in ${BENCH_CLONE_DELAYS:-0 200}; do
    for s in "${scenarios[@]}"; do
        IFS='|' read -r target label aur dep_levels aur_levels <<<"$s"
        minimum=$((2 * (1 + aur) + 2 * dep_levels + aur_levels + (aur > 0)))
        dir=$work/run/$target-$delay
        mkdir "$dir"
        : >"$log"
        start=$(now)
        status=0
        (cd "$dir" && env -i "${env_vars[@]}" BENCH_CLONE_DELAY_MS="$delay" "$velk" install "$target") \
            >"$work/out" 2>"$work/err" </dev/null || status=$?
        end=$(now)
        if ((status != 0)) || [[ $(tail -n 1 "$work/out") != "install successful" ]]; then
            printf '%-32s %4s ms  failed (status %d): %s\n' "$label" "$delay" "$status" \
                "$(head -n 1 "$work/err")"
            continue
        fi
        printf '%-32s %3s ms %8s  %9s %7s  %5s %5s %5s %5s %5s %7s\n' "$label" "$delay" \
            "$(awk -v ns=$((end - start)) 'BEGIN {printf "%.2f", ns / 1e9}')" "$(wc -l <"$log")" \
            "$minimum" "$(count '^git clone ')" "$(count '^pacman (.* )?-T')" "$(count '^pacman (.* )?-S[a-z]*p')" \
            "$(count '^pacman (.* )?-Q')" "$(count '^curl ')" "$(count '^makepkg ')"
    done
done
# velk's own instructions (callgrind, velk alone: not the tools it starts)
# for 10, 100 and 1,000 flat dependencies: linear growth gives the same
# instructions per dependency.
valgrind=$(command -v valgrind || true)
if [[ -n $valgrind && ${BENCH_INSTRUCTIONS:-1} != 0 ]]; then
    printf '\n%-32s %14s %16s\n' "velk's instructions" total "per dependency"
    for n in 10 100 1000; do
        dir=$work/run/instructions-$n
        mkdir "$dir"
        (cd "$dir" && env -i "${env_vars[@]}" "$valgrind" --tool=callgrind --callgrind-out-file="$work/cg.out" \
            "$velk" install "bench-flat-$n") >"$work/out" 2>"$work/err" </dev/null || true
        if [[ $(tail -n 1 "$work/out") != "install successful" ]]; then
            printf '%-32s failed: %s\n' "flat, $n aur dependencies" "$(grep -m1 -v '^==' "$work/err")"
            continue
        fi
        ir=$(sed -n 's/^summary: *//p' "$work/cg.out")
        printf '%-32s %14s %16s\n' "flat, $n aur dependencies" "$ir" "$((ir / n))"
    done
fi
# What one pacman question costs over this database, and one local clone:
# the floor of a level of the dependency graph, which asks each once.
one=$(head -n 1 "$work/gen/not-installed")
cost() { # cost COMMAND...: the wall time of COMMAND, best of 5, in ms
    local best='' i start end
    for i in 1 2 3 4 5; do
        start=$(now)
        "$@" >/dev/null 2>&1 || true
        end=$(now)
        ((i == 1 || end - start < best)) && best=$((end - start))
    done
    echo $((best / 1000000))
}
printf '\none pacman -T: %s ms, one pacman -Sp: %s ms, one git clone: %s ms\n' \
    "$(cost env -i "${env_vars[@]}" pacman -T -- "$one")" \
    "$(cost env -i "${env_vars[@]}" pacman -Sp --print-format %n --noconfirm -- "$one")" \
    "$(cost bash -c "rm -rf '$work/run/c' && env -i ${env_vars[*]@Q} git clone -q https://aur.archlinux.org/chain-01 '$work/run/c'")"
echo "(one run each; velk with the real git and pacman ($("$real_pacman" --version | sed -n 's/.*\(Pacman v[^ ]*\).*/\1/p')),"
echo " a sync database of $packages packages ($(du -k "$work/db/sync/bench.db" | cut -f1) KiB), $installed installed;"
echo " delay: before each clone and each RPC answer; processes: all velk started, by the wrappers' log)"
