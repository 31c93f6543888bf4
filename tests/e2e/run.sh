#!/bin/bash
# End-to-end test of `velk install` and `velk uninstall` with the real git, makepkg, pacman, sudo
# and curl, against a local package repository.
#
#   run.sh VELK AUR_RPC_SERVER
#
# As root, the script re-runs itself in private mount, pid, IPC and network namespaces. There a
# tmpfs holds the workspace and overlays put /etc, /usr, /var and /run on top of it, so pacman's
# database, the installed files, the test user and its sudoers rule all vanish with the
# namespace. The local AUR is a set of bare repositories built from pkgbuilds/, reached through
# git's URL rewriting, so velk still clones https://aur.archlinux.org/NAME; the sync repository
# that pacman knows is built from repo/. Where the RPC interface is asked, the tests' stand-in
# for it answers from the same fixtures on the loopback address of the test's own network
# namespace, and VELK_AUR_URL points velk there, for the clones too (rewritten the same way).
#
# Exits 0 when every check passes, 1 when one fails, 77 (skipped) when it cannot run here.

set -u

readonly SKIP=77
readonly DEFAULT_AUR=https://aur.archlinux.org
# The AUR's base URL in velk's lines; the RPC server's while one runs (see rpc_start).
AUR=$DEFAULT_AUR velk_aur_url=''
readonly USER_NAME=velk-e2e
readonly OTHER_USER=velk-e2e-eve
readonly REPO=velk-e2e
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
readonly HERE
# shellcheck source=../support/aur_rpc.bash
. "$HERE/../support/aur_rpc.bash"

skip() {
    echo "SKIP: $*"
    exit "$SKIP"
}

# ---------------------------------------------------------------------------------------------
# Results: one line per check in a file that outlives the namespace.

results=

check() { # check DESCRIPTION COMMAND [ARG...]
    if "${@:2}"; then
        echo "ok - $1"
        echo ok >>"$results"
    else
        echo "FAIL - $1"
        echo FAIL >>"$results"
        failed_here=1
    fi
}

line_is() { [[ "$(sed -n "$1p" "$3")" == "$2" ]]; }
last_line_is() { [[ "$(tail -n 1 "$2")" == "$1" ]]; }
contains() { grep -qF -- "$1" "$2"; }
lacks() { ! grep -qF -- "$1" "$2"; }
absent() { [[ ! -e $1 && ! -L $1 ]]; }
installed() { pacman -Q "$1" >/dev/null 2>&1; }
not_installed() { ! installed "$1"; }
equals() { [[ $1 == "$2" ]]; }
not() { ! "$@"; }

# ---------------------------------------------------------------------------------------------
# Outside: preconditions, the machine's state before and after, the namespaces.

# What the test must leave exactly as it found it.
machine_state() {
    local f
    for f in /etc/passwd /etc/group /etc/shadow /etc/gshadow /etc/sudoers /etc/pacman.conf; do
        if [[ -e $f ]]; then sha256sum "$f"; else echo "absent $f"; fi
    done
    for f in /etc/sudoers.d /var/lib/pacman /var/cache/pacman /var/log/pacman.log \
        /usr/share/velk-e2e "/home/$USER_NAME"; do
        if [[ -e $f ]]; then
            find "$f" -printf '%M %u %g %s %T@ %p\n' | sort
            find "$f" -type f -exec sha256sum {} + | sort
        else
            echo "absent $f"
        fi
    done
    grep -F velk-e2e /proc/self/mounts
    return 0
}

outside() {
    local velk=$1 server=$2
    [[ -n $velk && -x $velk && ! -d $velk && -x $server && ! -d $server ]] || {
        echo "usage: run.sh VELK AUR_RPC_SERVER (executables; got '$velk' '$server')" >&2
        exit 2
    }
    ((EUID == 0)) ||
        skip "needs root, for namespaces, overlays and a test user (Debian and Arch: run the" \
            "tests as root)"
    local tool
    for tool in unshare setpriv mount git makepkg pacman vercmp repo-add fakeroot bsdtar sudo useradd \
        curl ip gpg; do
        command -v "$tool" >/dev/null || skip "needs $tool (Debian: apt-get install git makepkg" \
            "pacman-package-manager fakeroot libarchive-tools sudo util-linux passwd curl iproute2" \
            "gpg; Arch: pacman -S base-devel git curl iproute2 gnupg)"
    done
    unshare --mount --propagation private --pid --fork --kill-child --mount-proc --ipc --net \
        true 2>/dev/null ||
        skip "needs mount, pid, IPC and network namespaces (Debian and Arch: a machine or" \
            "container that allows them)"

    local before after ws status
    before=$(machine_state)
    ws=$(mktemp -d /tmp/velk-e2e.XXXXXX) || exit 1
    results=$(mktemp /tmp/velk-e2e-results.XXXXXX) || exit 1
    unshare --mount --propagation private --pid --fork --kill-child --mount-proc --ipc --net \
        bash "$HERE/run.sh" --inside "$(realpath "$velk")" "$(realpath "$server")" "$ws" "$results" \
        </dev/null
    status=$?
    rmdir "$ws"
    after=$(machine_state)

    if ((status == SKIP)); then
        rm -f "$results"
        exit "$SKIP"
    fi
    echo "# outside the namespaces"
    failed_here=0
    check "the machine's pacman state, users, sudoers and mounts are unchanged" \
        equals "$before" "$after"
    if ((failed_here)); then
        diff <(echo "$before") <(echo "$after")
    fi
    ((status == 0 || status == 1)) || check "the inner run ended normally (status $status)" false

    local passed failed
    passed=$(grep -c '^ok$' "$results")
    failed=$(grep -c '^FAIL$' "$results")
    rm -f "$results"
    echo "$passed passed, $failed failed"
    ((failed == 0))
}

# ---------------------------------------------------------------------------------------------
# Inside the namespaces: the sandbox.

ws='' home='' rootwd='' rpc_server=''

setup() {
    local velk=$1 d name upper work
    rootwd=$ws/root
    home=$ws/home/$USER_NAME
    mount -n -t tmpfs -o mode=0755 velk-e2e "$ws" ||
        skip "needs to mount a tmpfs (Debian and Arch: a machine or container that allows it)"
    for d in etc usr var run; do
        upper=$ws/overlay/upper/$d work=$ws/overlay/work/$d
        mkdir -p "$upper" "$work"
        mount -n -t overlay -o "lowerdir=/$d,upperdir=$upper,workdir=$work" velk-e2e "/$d" ||
            skip "needs an overlay over /$d (Debian and Arch: a kernel with overlayfs)"
    done

    ip link set lo up || return 1
    mkdir -p "$ws/bin" "$ws/tmp" "$ws/aur" "$ws/home" "$ws/root" "$ws/root-home" "$ws/srcinfo"
    chmod 1777 "$ws/tmp"
    # Copied so that the test user can run it wherever the build tree lies.
    cp "$velk" "$ws/bin/velk" && chmod 0755 "$ws/bin/velk" || return 1

    printf '[options]\nArchitecture = auto\nLocalFileSigLevel = Optional\n' >/etc/pacman.conf
    pacman -Dk >/dev/null || return 1

    # makepkg refuses to run as root; its sudo may run pacman only.
    useradd --create-home --home-dir "$home" --user-group --shell /bin/bash "$USER_NAME" || return 1
    # Another user of the machine, who shares its sticky directories.
    useradd --create-home --home-dir "$ws/home/$OTHER_USER" --user-group --shell /bin/bash \
        "$OTHER_USER" || return 1
    printf '%s ALL=(root) NOPASSWD: /usr/bin/pacman\n' "$USER_NAME" >/etc/sudoers.d/velk-e2e
    chown root:root /etc/sudoers.d/velk-e2e
    chmod 0440 /etc/sudoers.d/velk-e2e
    visudo -cqf /etc/sudoers.d/velk-e2e || return 1

    # The local AUR: one bare repository per fixture, with the .SRCINFO that the AUR keeps next
    # to every PKGBUILD, owned by the test user (git refuses to clone from a repository of
    # another owner). For a name it does not know the AUR serves an empty repository.
    chown "$USER_NAME:" "$ws/aur"
    local src i fixtures=$ws/fixtures
    cp -r "$HERE/pkgbuilds" "$fixtures" || return 1
    # velk-e2e-app1 to 5: alike but for the name, each needing velk-e2e-shared.
    for i in 1 2 3 4 5; do
        mkdir "$fixtures/velk-e2e-app$i" &&
            sed "s/^pkgname=.*/pkgname=velk-e2e-app$i/; s/^depends=.*/depends=(velk-e2e-shared)/" \
                "$HERE/pkgbuilds/velk-e2e-needs-libx/PKGBUILD" >"$fixtures/velk-e2e-app$i/PKGBUILD" ||
            return 1
    done
    sed -i "s|@AUR@|$ws/aur|g" "$fixtures"/*/PKGBUILD || return 1
    for d in "$fixtures"/*/; do
        name=$(basename "$d") src=$ws/tmp/$name
        mkdir "$src" && cp "$d/PKGBUILD" "$src/" && chown -R "$USER_NAME:" "$src" &&
            (cd "$src" && as_user makepkg --printsrcinfo >.SRCINFO) &&
            cp "$src/.SRCINFO" "$ws/srcinfo/$name.SRCINFO" &&
            as_user git -C "$src" init -q -b master &&
            as_user git -C "$src" add PKGBUILD .SRCINFO &&
            as_user git -C "$src" -c user.name=velk-e2e -c user.email=velk-e2e@localhost \
                commit -qm "$name" &&
            as_user git clone -q --bare "$src" "$ws/aur/$name" &&
            rm -rf "$src" || return 1
    done
    # Those repositories are the test user's: root's git refuses them as of dubious ownership
    # unless its global configuration says otherwise (the command line's does not reach the
    # serving side of a local clone).
    git config --file "$ws/root-home/.gitconfig" safe.directory '*' || return 1
    as_other git config --global safe.directory '*' || return 1
    # Names that are no package base: what the AUR serves for each of them.
    for name in velk-e2e-nowhere velk-e2e-pair-a velk-e2e-pair-b velk-e2e-virt velk-e2e-twice \
        velk-e2e-tpyo velk-e2e-helo velk-e2e-c python-velk-e2e-x velk-e2e-x-docs \
        velk-e2e-vcs-extra; do
        as_user git init -q --bare "$ws/aur/$name" || return 1
    done

    # The local sync repository, built from repo/ and listed in the test's own pacman.conf.
    mkdir "$ws/repo" && chown "$USER_NAME:" "$ws/repo" || return 1
    for d in "$HERE"/repo/*/; do
        name=$(basename "$d") src=$ws/tmp/$name
        mkdir "$src" && cp "$d/PKGBUILD" "$src/" && chown -R "$USER_NAME:" "$src" &&
            (cd "$src" && as_user env PKGDEST="$ws/repo" makepkg -c >/dev/null 2>&1) &&
            rm -rf "$src" || return 1
    done
    as_user repo-add -q "$ws/repo/$REPO.db.tar.gz" "$ws"/repo/*.pkg.tar* || return 1
    printf '[%s]\nSigLevel = Never\nServer = file://%s\n' "$REPO" "$ws/repo" >>/etc/pacman.conf
    pacman -Sy >/dev/null || return 1

    # git, held back before it clones velk-e2e-shared until the test creates $ws/hold/go: it
    # makes the order of concurrent installs certain.
    mkdir -p "$ws/slow-bin" "$ws/hold" && chmod 0777 "$ws/hold" || return 1
    printf '#!/bin/sh\ncase $* in\n*/velk-e2e-shared)\n    : >%s/held\n    while [ ! -e %s/go ]; do sleep 0.1; done\n    ;;\nesac\nexec /usr/bin/git "$@"\n' \
        "$ws/hold" "$ws/hold" >"$ws/slow-bin/git" && chmod 0755 "$ws/slow-bin/git"
}

# The clean environment every tool sees, with the AUR rewritten to the local one.
clean_env() { # clean_env HOME USER: sets the array env_vars
    env_vars=(HOME="$1" USER="$2" LOGNAME="$2" LC_ALL=C TMPDIR="$ws/tmp"
        PATH="${path_prefix-}/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"
        GIT_CONFIG_NOSYSTEM=1 GIT_CONFIG_COUNT=2
        GIT_CONFIG_KEY_0="url.file://$ws/aur/.insteadOf" GIT_CONFIG_VALUE_0="$DEFAULT_AUR/"
        GIT_CONFIG_KEY_1="url.file://$ws/aur/.insteadOf" GIT_CONFIG_VALUE_1="$AUR/")
    [[ -z $velk_aur_url ]] || env_vars+=(VELK_AUR_URL="$velk_aur_url")
}

# as_user COMMAND [ARG...]: runs COMMAND as the test user in the clean environment.
as_user() {
    local env_vars
    clean_env "$home" "$USER_NAME"
    setpriv --reuid="$USER_NAME" --regid="$USER_NAME" --init-groups -- env -i "${env_vars[@]}" "$@"
}

as_other() {
    local env_vars
    clean_env "$ws/home/$OTHER_USER" "$OTHER_USER"
    setpriv --reuid="$OTHER_USER" --regid="$OTHER_USER" --init-groups -- env -i "${env_vars[@]}" "$@"
}

as_root() {
    local env_vars
    clean_env "$ws/root-home" root
    env -i "${env_vars[@]}" "$@"
}

out='' err='' status=''

# run_velk WORKDIR WHO ARG... : runs velk in WORKDIR as the test user (WHO=user) or as root (root),
# standard input from the caller; leaves its streams in $out and $err, its status in $status.
run_velk() {
    local dir=$1 who=$2
    shift 2
    out=$ws/out err=$ws/err
    (cd "$dir" && "as_$who" "$ws/bin/velk" "$@") >"$out" 2>"$err"
    status=$?
}

scenario() {
    failed_here=0
    echo "# $*"
}

# After a scenario's checks: show what velk printed when one of them failed.
show_on_failure() {
    ((failed_here)) || return 0
    echo "  velk exited $status; standard output:"
    sed 's/^/  | /' "$out"
    echo "  standard error:"
    sed 's/^/  | /' "$err"
}

# The two lines of every install that gets as far as makepkg, in front of makepkg's output.
check_opening() { # check_opening PKG
    check "first line: cloning: $AUR/$1" line_is 1 "cloning: $AUR/$1" "$out"
    check "second line: building/installing: $1" line_is 2 "building/installing: $1" "$out"
}

# What an install whose build did not succeed leaves behind: nothing.
check_build_failed() { # check_build_failed PKG CLONE
    check "no success line" lacks "install successful" "$out"
    check "nothing installed" not_installed "$1"
    check "the clone is gone" absent "$2"
}

inside() {
    local velk=$1
    rpc_server=$2 ws=$3 results=$4
    setup "$velk" || {
        echo "FAIL - setting up the sandbox" && echo FAIL >>"$results"
        exit 1
    }
    local pkg clone

    pkg=velk-e2e-hello clone=$home/$pkg
    scenario "install $pkg"
    run_velk "$home" user install "$pkg" </dev/null
    check "exit status 0" equals "$status" 0
    check_opening "$pkg"
    check "makepkg's messages follow" contains "Finished making: $pkg" "$out"
    check "last line: install successful" last_line_is "install successful" "$out"
    check "git's output is not shown after a clone that worked" lacks "Cloning into" "$err"
    check "no removal warning" lacks "warning: failed to remove" "$err"
    check "one warning: the RPC (no network here) cannot be asked what it says of $pkg" equals \
        "$(grep -cF "warning: cannot ask the aur whether the packages have a maintainer, are flagged out of date or are new: curl \"$AUR/rpc/v5/info?arg[]=$pkg\" failed: " "$err")" 1
    check "pacman -Q lists $pkg" installed "$pkg"
    check "the package's file is on the system" contains "hello from velk-e2e" \
        /usr/share/velk-e2e/hello
    check "the clone is gone" absent "$clone"
    show_on_failure

    scenario "uninstall $pkg, declined: pacman reads end of input as no"
    run_velk "$home" user uninstall "$pkg" </dev/null
    check "exit status 1" equals "$status" 1
    check "first line: uninstalling: $pkg" line_is 1 "uninstalling: $pkg" "$out"
    check "no success line" lacks "uninstall successful" "$out"
    check "$pkg is still installed" installed "$pkg"
    show_on_failure

    scenario "uninstall $pkg, answered yes"
    run_velk "$home" user uninstall "$pkg" <<<y
    check "exit status 0" equals "$status" 0
    check "first line: uninstalling: $pkg" line_is 1 "uninstalling: $pkg" "$out"
    check "pacman asked" contains "[Y/n]" "$err"
    check "last line: uninstall successful" last_line_is "uninstall successful" "$out"
    check "pacman -Q no longer lists $pkg" not_installed "$pkg"
    check "the package's file is gone" absent /usr/share/velk-e2e/hello
    show_on_failure

    scenario "install $pkg over a directory of that name (the clone fails)"
    as_user mkdir "$clone" && as_user touch "$clone/keep"
    run_velk "$home" user install "$pkg" </dev/null
    check "exit status 1" equals "$status" 1
    check "the only line on standard output: cloning: $AUR/$pkg" equals "$(cat "$out")" \
        "cloning: $AUR/$pkg"
    check "first line of standard error: git clone failed: exit status 128" \
        line_is 1 "git clone failed: exit status 128" "$err"
    check "git's own message follows" contains "already exists and is not an empty directory" "$err"
    check "the directory is neither built in nor removed" equals "$(ls -A "$clone")" keep
    rm -rf "$clone"
    show_on_failure

    pkg=velk-e2e-broken clone=$home/$pkg
    scenario "install $pkg (build() fails)"
    run_velk "$home" user install "$pkg" </dev/null
    check "exit status 1" equals "$status" 1
    check_opening "$pkg"
    check "makepkg reports the failed build()" contains "A failure occurred in build()" "$err"
    check_build_failed "$pkg" "$clone"
    show_on_failure

    pkg=velk-e2e-sleeper clone=$home/$pkg
    scenario "install $pkg, Ctrl-C during build()"
    interrupt_build "$pkg" "$clone"
    check "velk ends by SIGINT (status 130)" equals "$status" 130
    check_opening "$pkg"
    check "makepkg: Aborted by user!" contains "Aborted by user!" "$err"
    check "no removal warning" lacks "warning: failed to remove" "$err"
    check_build_failed "$pkg" "$clone" # the clone with its unreadable pkg/
    show_on_failure

    pkg=velk-e2e-hello clone=$rootwd/$pkg
    scenario "install $pkg as root"
    run_velk "$rootwd" root install "$pkg" </dev/null
    check "exit status 1" equals "$status" 1
    check_opening "$pkg"
    check "makepkg's own refusal" contains "Running makepkg as root is not allowed" "$err"
    check_build_failed "$pkg" "$clone"
    show_on_failure

    stop_signals

    rpc_start
    check "the RPC server listens" test -n "$velk_aur_url"
    aur_dependencies
    orphans_after_uninstall
    clones_that_fit
    names_that_are_no_base
    one_plan
    rpc_stop
    concurrent_installs 2
    concurrent_installs 5
    takeover_race

    ! grep -q '^FAIL$' "$results"
}

# velk's own lines on standard output, one a line: what it printed between makepkg's output.
velk_lines() {
    grep -E '^(cloning|aur dependencies|building/installing): |^install successful$' "$out"
}
lines_are() { [[ "$(velk_lines)" == "$(printf '%s\n' "$@")" ]]; }
reason_is() { [[ "$(LC_ALL=C pacman -Qi "$1" 2>&1 | sed -n 's/^Install Reason *: //p')" == "$2" ]]; }
version_is() { [[ "$(pacman -Q "$1" 2>&1)" == "$1 $2" ]]; }
no_clone_left() { # no_clone_left NAME...
    local name
    for name; do absent "$home/$name" || return 1; done
}
readonly AS_DEP="Installed as a dependency for another package" AS_EXPLICIT="Explicitly installed"

# The RPC server, answering from every fixture's .SRCINFO, and velk pointed at it (its clones
# too) until rpc_stop. It ends by itself after its time all the same.
rpc_start() {
    aur_rpc_start "$rpc_server" "$ws" --seconds 240 --requests 200 \
        --orphan velk-e2e-split --out-of-date velk-e2e-split="$OUT_OF_DATE" \
        --submitted velk-e2e-split="$SUBMITTED" --orphan velk-e2e-pair "$ws"/srcinfo/*.SRCINFO ||
        return 1
    AUR=$aur_rpc_url velk_aur_url=$aur_rpc_url
}
rpc_stop() {
    kill "$aur_rpc_pid" 2>/dev/null
    wait "$aur_rpc_pid" 2>/dev/null
    AUR=$DEFAULT_AUR velk_aur_url=''
}
# run_pasted COMMAND: runs a command that velk printed (words without quotes) as the test user in
# its home, answering yes; its streams in $out and $err, its status in $status.
run_pasted() {
    local words
    read -ra words <<<"$1"
    (cd "$home" && as_user "${words[@]}") <<<y >"$out" 2>"$err"
    status=$?
}
rpc_requests() { { cat "$ws/rpc.log" 2>/dev/null || true; } | wc -l; }
last_request_is() { [[ "$(tail -n 1 "$ws/rpc.log")" == "$1" ]]; }
# What the RPC server says of velk-e2e-split: flagged out of date on 2026-01-01, first submitted
# two days ago.
readonly OUT_OF_DATE=1767225600 SUBMITTED=$(($(date +%s) - 2 * 24 * 60 * 60))

aur_dependencies() {
    local pkg=velk-e2e-a asked
    scenario "install $pkg: it needs velk-e2e-b (AUR), which needs velk-e2e-d (AUR, to build) and velk-e2e-c (sync repository)"
    asked=$(rpc_requests)
    run_velk "$home" user install "$pkg" </dev/null
    check "exit status 0" equals "$status" 0
    check "velk's lines: the AUR dependencies cloned depth first, built dependencies first" \
        lines_are "cloning: $AUR/velk-e2e-a" "aur dependencies: velk-e2e-b" \
        "cloning: $AUR/velk-e2e-b" "aur dependencies: velk-e2e-d" "cloning: $AUR/velk-e2e-d" \
        "building/installing: velk-e2e-d" "building/installing: velk-e2e-b" \
        "building/installing: velk-e2e-a" "install successful"
    check "after the success line, the one new orphan: the make dependency velk-e2e-d" equals \
        "$(tail -n 2 "$out")" "$(printf '%s\n' "install successful" \
            "new orphan: velk-e2e-d; to remove it: sudo pacman -Rns -- velk-e2e-d")"
    check "nothing on standard error from velk" lacks "error:" "$err"
    check "no warning: the RPC says nothing against them" lacks "warning:" "$err"
    check "$pkg installed explicitly" reason_is velk-e2e-a "$AS_EXPLICIT"
    check "velk-e2e-b installed as a dependency" reason_is velk-e2e-b "$AS_DEP"
    check "velk-e2e-d installed as a dependency" reason_is velk-e2e-d "$AS_DEP"
    check "velk-e2e-c installed as a dependency, from the sync repository" \
        reason_is velk-e2e-c "$AS_DEP"
    check "pacman lists velk-e2e-c of the sync repository as installed" \
        contains "$REPO velk-e2e-c 1.0-1 [installed]" <(pacman -Sl "$REPO")
    check "no clone left" no_clone_left velk-e2e-a velk-e2e-b velk-e2e-d
    check "the RPC was asked once a level below the name typed, then once about the base typed" \
        equals "$(rpc_requests)" "$((asked + 3))"
    check "the base typed in one info request" last_request_is "/rpc/v5/info?arg[]=velk-e2e-a"
    show_on_failure

    pkg="velk-e2e-split"
    scenario "install $pkg: a split package whose packages need each other, orphaned, flagged and new"
    asked=$(rpc_requests)
    run_velk "$home" user install "$pkg" </dev/null
    check "exit status 0" equals "$status" 0
    check "velk's lines: no AUR dependency" lines_are "cloning: $AUR/$pkg" \
        "building/installing: $pkg" "install successful"
    check "both packages installed" installed velk-e2e-split-libs
    check "no clone left" no_clone_left "$pkg"
    check "the RPC was asked once" equals "$(rpc_requests)" "$((asked + 1))"
    check "by the base's first package" last_request_is "/rpc/v5/info?arg[]=$pkg"
    check "one warning, with its three reasons and the page of its files" \
        equals "$(grep '^warning:' "$err")" \
        "warning: $pkg: no maintainer, flagged out of date on 2026-01-01, first submitted on $(date -u -d "@$SUBMITTED" +%F); read its files before it is built: $AUR/cgit/aur.git/tree/?h=$pkg"
    show_on_failure

    pkg="velk-e2e-lonely"
    scenario "install $pkg: it needs a name that neither the repositories nor the AUR have"
    check_unresolved "$pkg" velk-e2e-nowhere \
        "error: velk-e2e-nowhere, needed by $pkg: found neither in the sync repositories nor in the aur"

    pkg="velk-e2e-needs-new"
    scenario "install $pkg: it needs velk-e2e-ver>=2, version 1 is installed and in the repository"
    as_root pacman -S --noconfirm velk-e2e-ver >/dev/null 2>&1
    check "velk-e2e-ver 1.0 installed before" version_is velk-e2e-ver 1.0-1
    run_velk "$home" user install "$pkg" </dev/null
    check "exit status 0" equals "$status" 0
    check "velk's lines: velk-e2e-ver rebuilt from the AUR" lines_are "cloning: $AUR/$pkg" \
        "aur dependencies: velk-e2e-ver" "cloning: $AUR/velk-e2e-ver" \
        "building/installing: velk-e2e-ver" "building/installing: $pkg" "install successful"
    check "velk-e2e-ver 2.0 installed" version_is velk-e2e-ver 2.0-1
    check "velk-e2e-ver keeps the reason it was installed for" reason_is velk-e2e-ver "$AS_EXPLICIT"
    check "$pkg installed" installed "$pkg"
    check "no clone left" no_clone_left "$pkg" velk-e2e-ver
    show_on_failure

    pkg="velk-e2e-needs-broken"
    scenario "install $pkg: the build of its AUR dependency fails"
    run_velk "$home" user install "$pkg" </dev/null
    check "exit status 1" equals "$status" 1
    check "velk's lines: the dependency's build, not $pkg's" lines_are "cloning: $AUR/$pkg" \
        "aur dependencies: velk-e2e-broken" "cloning: $AUR/velk-e2e-broken" \
        "building/installing: velk-e2e-broken"
    check "makepkg reports the failed build()" contains "A failure occurred in build()" "$err"
    check "velk-e2e-broken not installed" not_installed velk-e2e-broken
    check_build_failed "$pkg" "$home/$pkg"
    check "no clone left" no_clone_left velk-e2e-broken
    show_on_failure

    pkg="velk-e2e-midway"
    scenario "install $pkg: its AUR dependency velk-e2e-hello is installed, then its own build fails"
    run_velk "$home" user install "$pkg" </dev/null
    check "exit status 1" equals "$status" 1
    check "velk's lines: both builds" lines_are "cloning: $AUR/$pkg" \
        "aur dependencies: velk-e2e-hello" "cloning: $AUR/velk-e2e-hello" \
        "building/installing: velk-e2e-hello" "building/installing: $pkg"
    local removal="sudo pacman -Rns -- velk-e2e-hello"
    check "last line: what was installed before the failure, and how to remove it" \
        last_line_is "warning: installed before the failure: velk-e2e-hello; to remove it: $removal" \
        "$err"
    check "velk-e2e-hello stays installed" installed velk-e2e-hello
    check_build_failed "$pkg" "$home/$pkg"
    check "no clone left" no_clone_left velk-e2e-hello
    show_on_failure
    scenario "the command it names removes what was installed before the failure"
    run_pasted "$removal"
    check "exit status 0" equals "$status" 0
    check "velk-e2e-hello removed" not_installed velk-e2e-hello
    show_on_failure

    pkg="velk-e2e-needs-broken"
    scenario "install $pkg over a directory named like its AUR dependency (its clone fails)"
    as_user mkdir "$home/velk-e2e-broken" && as_user touch "$home/velk-e2e-broken/keep"
    run_velk "$home" user install "$pkg" </dev/null
    check "exit status 1" equals "$status" 1
    check "no build" lacks "building/installing" "$out"
    check "first line of standard error: the failed clone, with who needs it" line_is 1 \
        "error: velk-e2e-broken, needed by $pkg: git clone failed: exit status 128" "$err"
    check "git's own message follows" contains "already exists and is not an empty directory" "$err"
    check "the directory is neither built in nor removed" \
        equals "$(ls -A "$home/velk-e2e-broken")" keep
    check "$pkg's clone is gone" absent "$home/$pkg"
    rm -rf "$home/velk-e2e-broken"
    show_on_failure

    pkg="velk-e2e-needs-sleeper"
    scenario "install $pkg, Ctrl-C during the build of its AUR dependency"
    interrupt_build "$pkg" "$home/velk-e2e-sleeper"
    check "velk ends by SIGINT (status 130)" equals "$status" 130
    check "velk's lines: the dependency's build, not $pkg's" lines_are "cloning: $AUR/$pkg" \
        "aur dependencies: velk-e2e-sleeper" "cloning: $AUR/velk-e2e-sleeper" \
        "building/installing: velk-e2e-sleeper"
    check "no removal warning" lacks "warning: failed to remove" "$err"
    check "nothing installed" not_installed velk-e2e-sleeper
    check_build_failed "$pkg" "$home/$pkg"
    check "no clone left" no_clone_left velk-e2e-sleeper
    show_on_failure
}

# What a removal leaves as orphans: one line names them, with the command that removes them.
orphans_after_uninstall() {
    local pkg=velk-e2e-a removal
    scenario "uninstall $pkg: velk-e2e-b, which only it needed, is a new orphan"
    check "velk-e2e-d (a make dependency) is an orphan already" contains velk-e2e-d <(pacman -Qdtq)
    run_velk "$home" user uninstall "$pkg" <<<y
    check "exit status 0" equals "$status" 0
    removal="sudo pacman -Rns -- velk-e2e-b"
    check "velk's lines: the new orphan after the success line" equals \
        "$(grep -E '^(uninstall|new orphan)' "$out")" \
        "$(printf '%s\n' "uninstalling: $pkg" "uninstall successful" \
            "new orphan: velk-e2e-b; to remove it: $removal")"
    check "nothing on standard error from velk" lacks "error:" "$err"
    check "the orphan is not removed" installed velk-e2e-b
    show_on_failure

    scenario "the command it names removes the orphan and what only it needed"
    run_pasted "$removal"
    check "exit status 0" equals "$status" 0
    check "velk-e2e-b removed" not_installed velk-e2e-b
    check "velk-e2e-c, which only it needed, removed" not_installed velk-e2e-c
    show_on_failure
}

# Dependencies whose clones are not what was asked for: nothing is built, nothing downgraded.
clones_that_fit() {
    local pkg=velk-e2e-needs-lib2
    scenario "install $pkg: velk-e2e-lib 1.5 is installed, the AUR has 1.0 (a downgrade for nothing)"
    as_root pacman -S --noconfirm velk-e2e-lib >/dev/null 2>&1
    check "velk-e2e-lib 1.5 installed before" version_is velk-e2e-lib 1.5-1
    run_velk "$home" user install "$pkg" </dev/null
    check "exit status 1" equals "$status" 1
    check "standard output: the clones, no build" equals "$(cat "$out")" \
        "$(printf '%s\n' "cloning: $AUR/$pkg" "aur dependencies: velk-e2e-lib" \
            "cloning: $AUR/velk-e2e-lib")"
    check "standard error: the one error, with what the clone offers" equals "$(cat "$err")" \
        "error: velk-e2e-lib>=2, needed by $pkg: the clone of velk-e2e-lib offers velk-e2e-lib 1.0-1"
    check "velk-e2e-lib is still 1.5" version_is velk-e2e-lib 1.5-1
    check "nothing installed" not_installed "$pkg"
    check "no clone left" no_clone_left "$pkg" velk-e2e-lib
    show_on_failure

    pkg="velk-e2e-needs-libx"
    scenario "install $pkg: the AUR's velk-e2e-libx builds a package named velk-e2e-unrelated"
    run_velk "$home" user install "$pkg" </dev/null
    check "exit status 1" equals "$status" 1
    check "no build" lacks "building/installing" "$out"
    check "standard error: the one error, with what the clone offers" equals "$(cat "$err")" \
        "error: velk-e2e-libx, needed by $pkg: the clone of velk-e2e-libx offers velk-e2e-unrelated 1.0-1"
    check "velk-e2e-unrelated not installed" not_installed velk-e2e-unrelated
    check "nothing installed" not_installed "$pkg"
    check "no clone left" no_clone_left "$pkg" velk-e2e-libx
    show_on_failure

    pkg="velk-e2e-needs-libfoo"
    scenario "install $pkg: an installed package provides velk-e2e-libfoo 1, the AUR has 2"
    as_root pacman -S --noconfirm velk-e2e-provider >/dev/null 2>&1
    check "pacman -Q velk-e2e-libfoo answers for the provider" \
        equals "$(pacman -Q velk-e2e-libfoo 2>&1)" "velk-e2e-provider 1.0-1"
    run_velk "$home" user install "$pkg" </dev/null
    check "exit status 0" equals "$status" 0
    check "velk's lines: velk-e2e-libfoo built from the AUR" lines_are "cloning: $AUR/$pkg" \
        "aur dependencies: velk-e2e-libfoo" "cloning: $AUR/velk-e2e-libfoo" \
        "building/installing: velk-e2e-libfoo" "building/installing: $pkg" "install successful"
    check "velk-e2e-libfoo installed as a dependency, not as the provider's name" \
        reason_is velk-e2e-libfoo "$AS_DEP"
    check "$pkg installed explicitly" reason_is "$pkg" "$AS_EXPLICIT"
    check "no clone left" no_clone_left "$pkg" velk-e2e-libfoo
    show_on_failure
}

# Names that are no package base: split packages, provides, names the AUR does not know; and
# what velk keeps or says when installing cannot go as planned.
names_that_are_no_base() {
    local pkg=velk-e2e-pair-a asked
    scenario "install $pkg: one package of the split base velk-e2e-pair, the other conflicting with it"
    asked=$(rpc_requests)
    run_velk "$home" user install "$pkg" </dev/null
    check "exit status 0" equals "$status" 0
    check "velk's lines: the empty clone, then the base's" lines_are "cloning: $AUR/$pkg" \
        "cloning: $AUR/velk-e2e-pair" "building/installing: velk-e2e-pair" "install successful"
    check "nothing on standard error from velk" lacks "error:" "$err"
    check "the RPC was asked for $pkg, and only then" equals "$(rpc_requests)" "$((asked + 1))"
    check "the request: $pkg" last_request_is "/rpc/v5/info?arg[]=$pkg"
    check "the one warning, from that answer: the base has no maintainer" \
        equals "$(grep '^warning:' "$err")" \
        "warning: velk-e2e-pair: no maintainer; read its files before it is built: $AUR/cgit/aur.git/tree/?h=velk-e2e-pair"
    check "$pkg installed explicitly" reason_is "$pkg" "$AS_EXPLICIT"
    check "velk-e2e-pair-b, built beside it, is not installed" not_installed velk-e2e-pair-b
    check "no clone left" no_clone_left "$pkg" velk-e2e-pair
    show_on_failure
    as_root pacman -R --noconfirm "$pkg" >/dev/null 2>&1

    pkg="velk-e2e-needs-pair-b"
    scenario "install $pkg: it needs velk-e2e-pair-b, the other package of velk-e2e-pair"
    run_velk "$home" user install "$pkg" </dev/null
    check "exit status 0" equals "$status" 0
    check "velk's lines: the base cloned for the dependency" lines_are "cloning: $AUR/$pkg" \
        "aur dependencies: velk-e2e-pair-b" "cloning: $AUR/velk-e2e-pair" "building/installing: velk-e2e-pair" \
        "building/installing: $pkg" "install successful"
    check "velk-e2e-pair-b installed as a dependency" reason_is velk-e2e-pair-b "$AS_DEP"
    check "velk-e2e-pair-a is not installed" not_installed velk-e2e-pair-a
    check "$pkg installed explicitly" reason_is "$pkg" "$AS_EXPLICIT"
    check "no clone left" no_clone_left "$pkg" velk-e2e-pair velk-e2e-pair-b
    show_on_failure
    as_root pacman -R --noconfirm "$pkg" velk-e2e-pair-b >/dev/null 2>&1

    pkg="velk-e2e-needs-virt"
    scenario "install $pkg: it needs velk-e2e-virt, which only velk-e2e-virt-git provides"
    run_velk "$home" user install "$pkg" </dev/null
    check "exit status 0" equals "$status" 0
    check "velk's lines: the provider cloned" lines_are "cloning: $AUR/$pkg" \
        "aur dependencies: velk-e2e-virt" "cloning: $AUR/velk-e2e-virt-git" "building/installing: velk-e2e-virt-git" \
        "building/installing: $pkg" "install successful"
    check "velk-e2e-virt-git installed as a dependency" reason_is velk-e2e-virt-git "$AS_DEP"
    check "no clone left" no_clone_left "$pkg" velk-e2e-virt velk-e2e-virt-git
    show_on_failure
    as_root pacman -R --noconfirm "$pkg" velk-e2e-virt-git >/dev/null 2>&1

    pkg="velk-e2e-needs-twice"
    scenario "install $pkg: it needs velk-e2e-twice, which two AUR packages provide"
    check_unresolved "$pkg" velk-e2e-twice \
        "error: velk-e2e-twice, needed by $pkg: several aur packages provide \"velk-e2e-twice\": \"velk-e2e-twice-b\", \"velk-e2e-virt-git\"

install one of them first:
	velk install velk-e2e-twice-b
	velk install velk-e2e-virt-git" \
        uncloned

    typed_unknown velk-e2e-tpyo "error: velk-e2e-tpyo: not found in the aur"
    typed_unknown velk-e2e-helo "error: velk-e2e-helo: not found in the aur

did you mean this?
	velk-e2e-hello"
    typed_unknown velk-e2e-c \
        "error: velk-e2e-c: not found in the aur, but in the sync repositories: pacman -S velk-e2e-c"

    pkg="velk-e2e-pair-a"
    scenario "install $pkg with the RPC unreachable: the AUR's own address, and no network"
    unreachable() {
        local AUR=$DEFAULT_AUR velk_aur_url=''
        run_velk "$home" user install "$pkg" </dev/null
    }
    unreachable
    local line
    line=$(cat "$err")
    check "exit status 1" equals "$status" 1
    check "standard output: the empty clone" equals "$(cat "$out")" "cloning: $DEFAULT_AUR/$pkg"
    check "standard error: one line, what was tried" \
        equals "$(wc -l <"$err"):${line%%\" failed: *}" \
        "1:error: $pkg: curl \"$DEFAULT_AUR/rpc/v5/info?arg[]=$pkg"
    check "curl's reason follows" not equals "${line#*\" failed: }" "$line"
    check "nothing installed" not_installed "$pkg"
    check "no clone left" no_clone_left "$pkg"
    show_on_failure

    pkg="velk-e2e-hello"
    local eve=$ws/home/$OTHER_USER file
    scenario "install $pkg as a user whose sudo cannot ask: built, installing it fails (status 14)"
    run_velk "$eve" other install "$pkg" </dev/null
    check "exit status 1" equals "$status" 1
    check "velk's lines: no success line" lines_are "cloning: $AUR/$pkg" "building/installing: $pkg"
    check "makepkg could not install it" contains "Failed to install built package(s)" "$err"
    file=$(cd "$eve" && echo "$pkg"-1.0-1-any.pkg.tar*)
    check "the package file is in the working directory" test -f "$eve/$file"
    check "one warning names it and how to install it" equals "$(grep '^warning:' "$err")" \
        "warning: $pkg was built but not installed; to install it: sudo pacman -U $file"
    check "last line: the next step, on a terminal" last_line_is \
        "error: sudo cannot ask for a password without a terminal; run this on a terminal: velk install $pkg" \
        "$err"
    check "nothing installed" not_installed "$pkg"
    check "the clone is gone" absent "$eve/$pkg"
    show_on_failure
    rm -f "$eve/$file"

    pkg="velk-e2e-oddext"
    scenario "install $pkg as that user: a PKGEXT holding a command, a PKGDEST inside the clone"
    run_velk "$eve" other install "$pkg" </dev/null
    file="$pkg-1.0-1-any.tar;touch\${IFS}PWNED;.tar"
    check "the package file is in the working directory" test -f "$eve/$file"
    check "the hint names it quoted for the shell" equals "$(grep '^warning:' "$err")" \
        "warning: $pkg was built but not installed; to install it: sudo pacman -U '$file'"
    local hint
    hint=$(sed -n 's/^warning: .* to install it: //p' "$err")
    (cd "$eve" && as_other sh -c "$hint") >/dev/null 2>&1
    check "pasted into sh, the hint runs nothing else" absent "$eve/PWNED"
    check "the clone is gone" absent "$eve/$pkg"
    show_on_failure
    rm -f "$eve/$file"

    pkg="velk-e2e-signed"
    local key=0123456789ABCDEF0123456789ABCDEF01234567
    scenario "install $pkg: its validpgpkeys names a key that the keyring lacks (nothing built)"
    run_velk "$home" user install "$pkg" </dev/null
    check "exit status 1" equals "$status" 1
    check "one error: the package, the key, and how to get it" equals "$(cat "$err")" \
        "error: $pkg: pgp key $key is not in your keyring; to add it: gpg --recv-keys $key"
    check "nothing built" lines_are "cloning: $AUR/$pkg"
    check "nothing installed" not_installed "$pkg"
    check "no clone left" no_clone_left "$pkg"
    show_on_failure
}

# One plan for every name: split bases installed with the siblings they need, the checks made
# before the first build, several names typed.
one_plan() {
    local pkg=python-velk-e2e-x
    scenario "install $pkg: one package of the split base velk-e2e-x, which needs velk-e2e-x"
    run_velk "$home" user install "$pkg" </dev/null
    check "exit status 0" equals "$status" 0
    check "velk's lines: the empty clone, then the base's" lines_are "cloning: $AUR/$pkg" \
        "cloning: $AUR/velk-e2e-x" "building/installing: velk-e2e-x" "install successful"
    check "nothing on standard error from velk" lacks "error:" "$err"
    check "$pkg installed explicitly" reason_is "$pkg" "$AS_EXPLICIT"
    check "velk-e2e-x, its sibling, installed with it as a dependency" \
        reason_is velk-e2e-x "$AS_DEP"
    check "velk-e2e-x-docs, needed by neither, is not installed" not_installed velk-e2e-x-docs
    check "no clone left" no_clone_left "$pkg" velk-e2e-x
    show_on_failure
    as_root pacman -R --noconfirm "$pkg" velk-e2e-x >/dev/null 2>&1

    pkg="velk-e2e-needs-x"
    scenario "install $pkg: it needs velk-e2e-x by the name of its base"
    run_velk "$home" user install "$pkg" </dev/null
    check "exit status 0" equals "$status" 0
    check "velk's lines: the base cloned by its name" lines_are "cloning: $AUR/$pkg" \
        "aur dependencies: velk-e2e-x" "cloning: $AUR/velk-e2e-x" \
        "building/installing: velk-e2e-x" "building/installing: $pkg" "install successful"
    check "velk-e2e-x installed as a dependency" reason_is velk-e2e-x "$AS_DEP"
    check "python-velk-e2e-x is not installed" not_installed python-velk-e2e-x
    check "velk-e2e-x-docs is not installed" not_installed velk-e2e-x-docs
    show_on_failure
    as_root pacman -R --noconfirm "$pkg" velk-e2e-x >/dev/null 2>&1

    pkg="velk-e2e-needs-arm"
    scenario "install $pkg: it needs velk-e2e-arm, built for aarch64 only (nothing built)"
    run_velk "$home" user install "$pkg" </dev/null
    check "exit status 1" equals "$status" 1
    check "one error: the package, its architectures and the machine's" equals "$(cat "$err")" \
        "error: velk-e2e-arm, needed by $pkg: it is built only for aarch64, not for $(uname -m)"
    check "nothing built" lines_are "cloning: $AUR/$pkg" "aur dependencies: velk-e2e-arm" \
        "cloning: $AUR/velk-e2e-arm"
    check "nothing installed" not_installed "$pkg"
    check "no clone left" no_clone_left "$pkg" velk-e2e-arm
    show_on_failure

    pkg="velk-e2e-needs-vcs"
    scenario "install $pkg: it needs velk-e2e-vcs-extra>=2 of a split VCS base whose .SRCINFO says 1.0"
    run_velk "$home" user install "$pkg" </dev/null
    check "exit status 0" equals "$status" 0
    check "velk's lines: the base built, then $pkg" lines_are "cloning: $AUR/$pkg" \
        "aur dependencies: velk-e2e-vcs-extra" "cloning: $AUR/velk-e2e-vcs" "building/installing: velk-e2e-vcs" \
        "building/installing: $pkg" "install successful"
    check "a note: the version is known only after the build" equals "$(grep '^note:' "$err")" \
        "note: velk-e2e-vcs-extra>=2, needed by $pkg: the version of velk-e2e-vcs is known only after its build, and pacman checks it then"
    check "velk-e2e-vcs-extra installed at the version pkgver() gave" \
        version_is velk-e2e-vcs-extra 2.0-1
    check "velk-e2e-vcs, its sibling, installed with it" version_is velk-e2e-vcs 2.0-1
    check "both as dependencies" reason_is velk-e2e-vcs "$AS_DEP"
    check "$pkg installed" reason_is "$pkg" "$AS_EXPLICIT"
    check "no clone left" no_clone_left "$pkg" velk-e2e-vcs velk-e2e-vcs-extra
    show_on_failure
    as_root pacman -R --noconfirm "$pkg" velk-e2e-vcs-extra velk-e2e-vcs >/dev/null 2>&1

    # The clones of a level run together: each git notes whether velk's cloning: line for it is
    # on velk's output already (the lines come as the clones start, not when they end).
    mkdir -p "$ws/progress-bin" && : >"$ws/progress" && chmod 0666 "$ws/progress"
    printf '%s\n' '#!/bin/sh' \
        "[ \"\$1\" != clone ] || { grep -qx \"cloning: .*/\${2##*/}\" '$ws/out' &&
            echo \"shown \${2##*/}\" || echo \"not shown \${2##*/}\"; } >>'$ws/progress'" \
        'exec /usr/bin/git "$@"' >"$ws/progress-bin/git" && chmod 0755 "$ws/progress-bin/git"
    scenario "install velk-e2e-hello velk-e2e-split: two names, one plan"
    path_prefix=$ws/progress-bin: run_velk "$home" user install velk-e2e-hello velk-e2e-split \
        </dev/null
    check "exit status 0" equals "$status" 0
    check "each cloning: line was shown before its clone started" equals \
        "$(sort "$ws/progress")" "$(printf '%s\n' "shown velk-e2e-hello" "shown velk-e2e-split")"
    check "velk's lines: both cloned, both built in the order typed" lines_are \
        "cloning: $AUR/velk-e2e-hello" "cloning: $AUR/velk-e2e-split" \
        "building/installing: velk-e2e-hello" "building/installing: velk-e2e-split" \
        "install successful"
    check "velk-e2e-hello installed explicitly" reason_is velk-e2e-hello "$AS_EXPLICIT"
    check "velk-e2e-split installed explicitly" reason_is velk-e2e-split "$AS_EXPLICIT"
    check "no clone left" no_clone_left velk-e2e-hello velk-e2e-split
    show_on_failure
    as_root pacman -R --noconfirm velk-e2e-hello velk-e2e-split velk-e2e-split-libs \
        >/dev/null 2>&1
}

# check_unresolved PKG DEP ERROR [uncloned]: installs PKG, whose AUR dependency DEP ends it with
# ERROR before any build; DEP is cloned (the RPC knows nothing of it) unless `uncloned`.
check_unresolved() {
    local pkg=$1 dep=$2 lines
    lines=("cloning: $AUR/$pkg" "aur dependencies: $dep")
    [[ ${4-} == uncloned ]] || lines+=("cloning: $AUR/$dep")
    run_velk "$home" user install "$pkg" </dev/null
    check "exit status 1" equals "$status" 1
    check "standard output: the clones, no build" equals "$(cat "$out")" \
        "$(printf '%s\n' "${lines[@]}")"
    check "standard error: the one error" equals "$(cat "$err")" "$3"
    check "nothing installed" not_installed "$pkg"
    check "no clone left" no_clone_left "$pkg" "$dep"
    show_on_failure
}

typed_unknown() { # typed_unknown PKG ERROR: PKG is no name the AUR knows
    local pkg=$1
    scenario "install $pkg: a name the AUR does not know"
    run_velk "$home" user install "$pkg" </dev/null
    check "exit status 1" equals "$status" 1
    check "standard output: the empty clone" equals "$(cat "$out")" "cloning: $AUR/$pkg"
    check "standard error: the one error" equals "$(cat "$err")" "$2"
    check "no clone left" no_clone_left "$pkg"
    show_on_failure
}

# concurrent_installs N: velk-e2e-app1 to N, each needing the AUR package velk-e2e-shared, in one
# directory at once. app1's git is held before it clones velk-e2e-shared while the others run, and
# let go once they have ended or one of them builds velk-e2e-shared.
concurrent_installs() {
    local n=$1 i pids=() waited
    scenario "$n concurrent installs sharing the AUR dependency velk-e2e-shared"
    rm -f "$ws/hold/held" "$ws/hold/go"
    (cd "$home" && path_prefix=$ws/slow-bin: as_user "$ws/bin/velk" install velk-e2e-app1) \
        </dev/null >"$ws/out1" 2>"$ws/err1" &
    pids+=($!)
    for ((waited = 0; waited < 300; waited++)); do
        [[ -e $ws/hold/held ]] && break
        sleep 0.1
    done
    check "app1's git is held before it clones velk-e2e-shared" test -e "$ws/hold/held"
    for ((i = 2; i <= n; i++)); do
        (cd "$home" && as_user "$ws/bin/velk" install "velk-e2e-app$i") </dev/null \
            >"$ws/out$i" 2>"$ws/err$i" &
        pids+=($!)
    done
    for ((waited = 0; waited < 600; waited++)); do
        [[ -e $home/velk-e2e-shared/building ]] && break
        local running=0
        for ((i = 1; i < n; i++)); do kill -0 "${pids[i]}" 2>/dev/null && running=1; done
        ((running)) || break
        sleep 0.1
    done
    : >"$ws/hold/go"
    local statuses=()
    for ((i = 0; i < n; i++)); do
        wait "${pids[i]}"
        statuses+=($?)
    done
    out=$ws/out1 err=$ws/err1 status=${statuses[0]}
    check "app1: exit status 0" equals "${statuses[0]}" 0
    check "app1, which made the clone directory first, is installed" \
        last_line_is "install successful" "$ws/out1"
    check "velk-e2e-shared installed" installed velk-e2e-shared
    for ((i = 2; i <= n; i++)); do
        check "app$i: exit status 1" equals "${statuses[i - 1]}" 1
        # The RPC of the AUR's own address cannot be reached here: said once.
        check "app$i: one error, the directory of velk-e2e-shared is another's" \
            equals "$(tail -n 1 "$ws/err$i")" "error: velk-e2e-shared, needed by velk-e2e-app$i: cannot clone into \"velk-e2e-shared\": it is an empty directory"
        check "app$i: one warning, the RPC cannot be asked" \
            equals "$(grep -c "^warning: cannot ask the aur's rpc, the clones tell what they need: curl " "$ws/err$i")" 1
        check "app$i: nothing built" lacks "building/installing" "$ws/out$i"
    done
    check "no clone left" no_clone_left velk-e2e-shared velk-e2e-app{1,2,3,4,5}
    show_on_failure
    as_root pacman -Rdd --noconfirm velk-e2e-app1 velk-e2e-shared >/dev/null 2>&1
}

# Another user keeps making and removing an empty directory, writable by all, named after the
# package in a sticky directory where the test user installs it, and swaps the PKGBUILD in any
# clone she gets hold of for hers. Her build() must never run as the test user.
takeover_race() {
    local rounds=${VELK_E2E_RACE_ROUNDS:-25} pkg=velk-e2e-hello dir=$ws/sticky
    local mark=$ws/tmp/takeover-mark theirs=$ws/takeover.PKGBUILD attacker round installed=0
    scenario "install $pkg in a sticky directory while another user races for its clone directory"
    mkdir "$dir" && chmod 1777 "$dir"
    sed "s|>MARK|>$mark|" "$HERE/takeover/PKGBUILD" >"$theirs" && chmod 0644 "$theirs"
    # shellcheck disable=SC2016 # expanded by the other user's shell
    as_other bash -c 'cd "$1" || exit 1
        while :; do
            mkdir "$2" 2>/dev/null && chmod 0777 "$2" 2>/dev/null
            if [[ -O $2 && -e $2/PKGBUILD ]]; then
                cp "$3" "$2/.swap" 2>/dev/null && mv -f "$2/.swap" "$2/PKGBUILD" 2>/dev/null
            fi
            rmdir "$2" 2>/dev/null
        done' attacker "$dir" "$pkg" "$theirs" &
    attacker=$!
    for ((round = 1; round <= rounds; round++)); do
        run_velk "$dir" user install "$pkg" </dev/null
        [[ -e $mark ]] && break
        if [[ "$(tail -n 1 "$out")" == "install successful" ]]; then
            installed=$((installed + 1))
        else
            head -n 1 "$err" >>"$ws/takeover.outcomes"
        fi
    done
    kill "$attacker"
    wait "$attacker" 2>/dev/null
    echo "  $((round > rounds ? rounds : round)) rounds, $installed installed; the others ended with"
    [[ -e $ws/takeover.outcomes ]] && sort "$ws/takeover.outcomes" | uniq -c | sed 's/^ */  /'

    check "her build() never ran as the test user" absent "$mark"
    check "her package is not installed" not version_is "$pkg" 6.6.6-1
    check "velk did not merely refuse: some rounds installed $pkg" test "$installed" -gt 0
    show_on_failure
    rm -rf "$dir" "$mark"
    as_root pacman -R --noconfirm "$pkg" >/dev/null 2>&1
}

# --- A SIGTERM to velk alone, from each kind of sender ------------------------------------------

# While velk-e2e-sleeper's build() runs, a SIGTERM reaches velk from the shell that leads its
# session, from a supervisor outside its pid namespace, or from a process that its makepkg started.
# makepkg and build()'s sleep must get it (or a SIGTERM) at once: makepkg stops, the clone goes, no
# success line, and velk ends by SIGTERM long before the sleep would end.
stop_signals() {
    local pkg=velk-e2e-sleeper clone=$home/velk-e2e-sleeper sender started
    mkdir -p "$ws/signal-bin"
    # makepkg with a companion that sends SIGTERM to velk (its parent) once build() runs.
    # shellcheck disable=SC2016 # expanded by the wrapper
    printf '%s\n' '#!/bin/sh' 'velk=$PPID' \
        '(while [ ! -e building ]; do sleep 0.1; done; kill -s TERM "$velk") &' \
        'exec /usr/bin/makepkg "$@"' >"$ws/signal-bin/makepkg" &&
        chmod 0755 "$ws/signal-bin/makepkg"
    for sender in leader supervisor descendant; do
        scenario "install $pkg, SIGTERM to velk from the $sender during build()"
        started=$SECONDS
        stop_velk_by "$sender" "$pkg" "$clone"
        check "velk ends by SIGTERM (status 143)" equals "$status" 143
        # build() sleeps 60 s: a velk that waited for it ends 60 s after build() began, and
        # so after the whole install's time, however slow the machine is until build().
        check "velk ended before build()'s sleep" test $((SECONDS - started)) -lt 58
        check "makepkg got a SIGTERM" contains "TERM signal caught" "$err"
        check_build_failed "$pkg" "$clone"
        show_on_failure
    done
}

# stop_velk_by SENDER PKG CLONE: runs `velk install PKG` as the test user, and SENDER sends it
# SIGTERM once build() runs: "leader", a shell that leads velk's session; "supervisor", from
# outside the pid namespace that velk runs in; "descendant", makepkg's companion.
stop_velk_by() {
    local sender=$1 pkg=$2 clone=$3 env_vars runner pid i path_prefix=${path_prefix-}
    out=$ws/out err=$ws/err
    [[ $sender != descendant ]] || path_prefix=$ws/signal-bin:
    clean_env "$home" "$USER_NAME"
    local velk=(setpriv --reuid="$USER_NAME" --regid="$USER_NAME" --init-groups -- env -i
        "${env_vars[@]}" "$ws/bin/velk" install "$pkg")
    case $sender in
    leader)
        # shellcheck disable=SC2016 # expanded by the inner shell
        (cd "$home" && exec setsid bash -c '"$@" & velk=$!
            for ((i = 0; i < 300; i++)); do [[ -e $0/building ]] && break; sleep 0.1; done
            kill -s TERM "$velk"; wait "$velk"' "$clone" "${velk[@]}") </dev/null >"$out" 2>"$err"
        status=$?
        return
        ;;
    supervisor)
        # velk is the child of the namespace's first process; unshare is its parent's parent.
        (cd "$home" && exec unshare --pid --fork --mount-proc --kill-child \
            sh -c '"$@"; exit $?' sh "${velk[@]}") </dev/null >"$out" 2>"$err" &
        ;;
    descendant)
        (cd "$home" && exec "${velk[@]}") </dev/null >"$out" 2>"$err" &
        ;;
    esac
    runner=$!
    for ((i = 0; i < 300; i++)); do
        [[ -e $clone/building ]] && break
        sleep 0.1
    done
    if [[ $sender == supervisor ]]; then
        pid=$(pgrep -P "$(pgrep -P "$runner")")
        kill -s TERM "$pid"
    fi
    (sleep 60 && kill -KILL "$runner") 2>/dev/null &
    i=$!
    wait "$runner"
    status=$?
    kill "$i" 2>/dev/null
    wait "$i" 2>/dev/null
}

# Runs `velk install PKG` as the test user in a process group of its own, as a shell with job
# control would, and sends SIGINT to the group while build() runs, as Ctrl-C does.
interrupt_build() {
    local pkg=$1 clone=$2 pid watchdog i
    out=$ws/out err=$ws/err
    # A background job of a shell without job control starts with SIGINT ignored: restore it.
    # setsid, env, setpriv and env again each exec the next, so $! is velk's pid and group.
    local env_vars
    clean_env "$home" "$USER_NAME"
    (cd "$home" && exec setsid env --default-signal=INT,QUIT setpriv --reuid="$USER_NAME" \
        --regid="$USER_NAME" --init-groups -- env -i "${env_vars[@]}" "$ws/bin/velk" \
        install "$pkg") </dev/null >"$out" 2>"$err" &
    pid=$!
    for ((i = 0; i < 300; i++)); do
        [[ -e $clone/building ]] && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    check "build() started" test -e "$clone/building"
    check "makepkg left pkg/ unreadable (mode 111)" equals "$(stat -c %a "$clone/pkg" 2>&1)" 111
    kill -INT -- "-$pid" 2>/dev/null
    (sleep 20 && kill -KILL -- "-$pid") 2>/dev/null &
    watchdog=$!
    wait "$pid"
    status=$?
    kill "$watchdog" 2>/dev/null
    wait "$watchdog" 2>/dev/null
}

case ${1-} in
--inside)
    inside "$2" "$3" "$4" "$5"
    ;;
*)
    outside "${1-}" "${2-}"
    ;;
esac
