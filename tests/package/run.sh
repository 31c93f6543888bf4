#!/bin/bash
# Builds velk's Arch package the way a packager does, and checks what it holds:
#
#   run.sh SOURCE_DIR VERSION
#
# The dist step writes the tarball of HEAD and its PKGBUILD into an empty
# directory; makepkg builds there as the calling user, or as root as nobody,
# since makepkg refuses to run as root. --nodeps: the build machine may not be
# Arch, whose package database would know cmake and gtest; --nocheck: the
# suite runs on its own. Exits 77 (skipped) without a git checkout.
# The checks are functions that check() calls by name.
# shellcheck disable=SC2317
set -u
src=$1 version=$2
export LC_ALL=C

skip() {
    echo "SKIP: $*"
    exit 77
}
git -C "$src" rev-parse --git-dir >/dev/null 2>&1 ||
    skip "needs a git checkout of velk (Debian: apt-get install git; Arch: pacman -S git)"

work=$(mktemp -d /tmp/velk-package.XXXXXX) || exit 1
trap 'rm -rf "$work"' EXIT
chmod 0755 "$work"
cmake -DSOURCE_DIR="$src" -DOUTPUT_DIR="$work/dist" -DVERSION="$version" \
    -DHOMEPAGE=https://example.invalid -P "$src/cmake/dist.cmake" >"$work/dist.log" 2>&1 || {
    cat "$work/dist.log"
    exit 1
}

as_builder=()
if ((EUID == 0)); then
    chown -R nobody "$work/dist"
    as_builder=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups
        env HOME="$work/dist")
fi
export MAKEFLAGS=-j6
(cd "$work/dist" && "${as_builder[@]}" makepkg --nodeps --nocheck) >"$work/makepkg.log" 2>&1 || {
    echo "FAIL - makepkg"
    tail -n 40 "$work/makepkg.log"
    exit 1
}

# shellcheck source=../check.bash
source "$(dirname "${BASH_SOURCE[0]}")/../check.bash"

pkg=$(find "$work/dist" -maxdepth 1 -name "velk-$version-*.pkg.tar.*" ! -name 'velk-debug-*')
[[ -f $pkg ]] || {
    echo "FAIL - no package in $work/dist:"
    ls "$work/dist"
    exit 1
}
bsdtar -tf "$pkg" | sort >"$work/contents"
holds() {
    local f
    for f in "$@"; do grep -qxF "$f" "$work/contents" || echo "missing $f"; done
}
check "the package holds the binary, the completions, README and LICENSE" holds \
    usr/bin/velk usr/share/bash-completion/completions/velk usr/share/zsh/site-functions/_velk \
    usr/share/fish/vendor_completions.d/velk.fish usr/share/doc/velk/README.md \
    usr/share/licenses/velk/LICENSE
pages=(velk velk-completion velk-completion-bash velk-completion-fish velk-completion-powershell
    velk-completion-zsh velk-help velk-install velk-uninstall)
# makepkg compresses manual pages (its zipman option, on by default).
has_pages() {
    local p
    for p in "${pages[@]}"; do
        grep -qxE "usr/share/man/man1/$p\.1(\.gz)?" "$work/contents" || echo "missing $p.1"
    done
}
check "the package holds every manual page" has_pages
check "the package is MIT licensed" grep -qx 'license = MIT' <(bsdtar -xOf "$pkg" .PKGINFO)

mkdir "$work/root"
bsdtar -xf "$pkg" -C "$work/root"
renders() {
    local page=$work/root/usr/share/man/man1/$1.1.gz out
    [[ -e $page ]] || page=${page%.gz}
    out=$(MANWIDTH=80 man -l "$page" 2>&1 >/dev/null) || echo "man -l $1 failed"
    printf '%s' "$out"
}
for page in "${pages[@]}"; do check "man -l renders $page from the package" renders "$page"; done
runs() {
    [[ $("$work/root/usr/bin/velk" help install) == "installs a package from the aur"* ]] ||
        echo "the packaged velk does not answer 'velk help install'"
}
check "the packaged velk runs" runs
exit $fail
