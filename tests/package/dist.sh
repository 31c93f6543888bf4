#!/bin/bash
# What dist writes into the PKGBUILD, from a repository of its own (a commit
# of packaging/arch/PKGBUILD.in alone, with the remote each case names):
#
#   dist.sh SOURCE_DIR CMAKE
#
# A remote or option that would be shell code in the PKGBUILD, or leak a
# token, is refused with a message that names the fault, before anything is
# written or run; the addresses git gives a usable repository become its web
# address; with a release URL, dist/aur holds what the AUR takes and nothing
# else. makepkg runs the PKGBUILD for .SRCINFO where it is.
# The checks are functions that check() calls by name.
# shellcheck disable=SC2317
set -u
src=$1 cmake=$2
export LC_ALL=C
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
# makepkg runs as nobody when this is root: it must read the PKGBUILDs.
chmod 0755 "$work"
export HOME=$work GIT_CONFIG_NOSYSTEM=1
repo=$work/repo
mkdir -p "$repo/packaging/arch"
cp "$src/packaging/arch/PKGBUILD.in" "$repo/packaging/arch/"
git init -q "$repo" && git -C "$repo" add . &&
    git -C "$repo" -c user.name=velk -c user.email=velk@example.invalid commit -qm release || exit 1

# shellcheck source=../check.bash
source "$(dirname "${BASH_SOURCE[0]}")/../check.bash"

# dist REMOTE [-DNAME=VALUE...]: dist.cmake for the repository with that
# origin (none where REMOTE is empty), into $work/out; its output in
# $work/log.
dist() {
    git -C "$repo" remote remove origin 2>/dev/null
    if [[ -n $1 ]]; then git -C "$repo" remote add origin "$1"; fi
    rm -rf "$work/out"
    (cd "$work" && "$cmake" -DSOURCE_DIR="$repo" -DOUTPUT_DIR="$work/out" -DVERSION=1.2.3 "${@:2}" \
        -P "$src/cmake/dist.cmake") >"$work/log" 2>&1
}
# refused EXPECTED REMOTE [-D...]: dist fails, says EXPECTED, writes no
# PKGBUILD, and nothing of the value ran.
refused() {
    if dist "${2-}" "${@:3}"; then
        echo "dist accepted it"
    fi
    tr -s ' \n' ' ' <"$work/log" | grep -qF -- "$1" || {
        echo "no '$1' in:"
        cat "$work/log"
    }
    if [[ -e $work/out/PKGBUILD ]]; then echo "dist wrote a PKGBUILD"; fi
    if [[ -n $(find "$work" "$repo" -maxdepth 1 -name 'PWNED*') ]]; then echo "the value ran"; fi
}
chars="holds characters other than letters, digits and ._~%+-/"
homepage="configure with -DVELK_HOMEPAGE=URL"
# shellcheck disable=SC2016 # the values are meant as they stand
refusals=(
    "$chars|https://example.org/\$(touch PWNED)/velk"
    "$chars|https://example.org/velk\`touch PWNED1\`"
    "$chars|https://example.org/ve\"lk"
    "$chars|https://example.org/ve'lk"
    "$chars|https://example.org/velk;touch PWNED2"
    "$chars|git@example.org:\$(touch PWNED3)/velk.git"
    "$chars|https://exa\$(touch PWNED4)mple.org/velk"
    "holds credentials|https://someone:glpat-secret@example.org/velk.git"
    "holds credentials|https://token@example.org/velk"
    "has a query or a fragment|https://example.org/velk?private_token=secret"
    "has a query or a fragment|https://example.org/velk#readme"
    "is not an http or https address: $homepage|/srv/git/velk.git"
    "is not an http or https address: $homepage|file:///srv/git/velk.git"
    "the repository has no remote: $homepage|"
    "VELK_HOMEPAGE \"https://example.org/\$(touch PWNED5)\" $chars|/srv/git/velk.git|-DHOMEPAGE=https://example.org/\$(touch PWNED5)"
    "VELK_HOMEPAGE \"https://user:pass@example.org/velk\" holds credentials|/srv/git/velk.git|-DHOMEPAGE=https://user:pass@example.org/velk"
    "VELK_RELEASE_URL \"https://example.org/r?t=1\" has a query|https://example.org/velk|-DRELEASE_URL=https://example.org/r?t=1|-DMAINTAINER=A <a@example.org>"
    "VELK_RELEASE_URL \"https://example.org/\`id\`\" $chars|https://example.org/velk|-DRELEASE_URL=https://example.org/\`id\`|-DMAINTAINER=A <a@example.org>"
    "configure with -DVELK_MAINTAINER='Name <address>' beside -DVELK_RELEASE_URL|https://example.org/velk|-DRELEASE_URL=https://example.org/releases"
    "VELK_MAINTAINER \"A?touch PWNED6\" holds a line break|https://example.org/velk|-DMAINTAINER=A"$'\n'"touch PWNED6"
)
for entry in "${refusals[@]}"; do
    IFS="|" read -r -d "" -a fields < <(printf "%s" "$entry")
    what=${fields[*]:1}
    what=${what//$'\n'/\\n}
    check_silent "dist refuses ${what:-a repository without a remote}" refused "${fields[@]}"
done

# url_is REMOTE URL: dist accepts the remote, and the PKGBUILD's url is URL.
url_is() {
    dist "$1" || {
        cat "$work/log"
        return
    }
    grep -qxF "url=\"$2\"" "$work/out/PKGBUILD" || grep '^url=' "$work/out/PKGBUILD"
}
for entry in "git@example.org:someone/velk.git|https://example.org/someone/velk" \
    "ssh://git@example.org:2222/someone/velk.git|https://example.org/someone/velk" \
    "https://example.org/someone/velk.git|https://example.org/someone/velk"; do
    check_silent "dist takes ${entry%%|*} as ${entry#*|}" url_is "${entry%%|*}" "${entry#*|}"
done

have_makepkg=0
command -v makepkg >/dev/null && have_makepkg=1
release=https://example.org/velk/releases
# The AUR's directory: a PKGBUILD that downloads the tarball from the
# release URL, named by $pkgver, its .SRCINFO where makepkg is, no
# subdirectory, every file under the AUR's 256,000 bytes; the checkout's
# PKGBUILD beside the tarball builds from it.
aur_ready() {
    local aur=$work/out/aur entry want=(PKGBUILD)
    dist https://example.org/velk -DRELEASE_URL="$release/" "-DMAINTAINER=Jane Doe <jane@example.org>" || {
        cat "$work/log"
        return
    }
    ((have_makepkg)) && want=(.SRCINFO PKGBUILD)
    diff <(printf '%s\n' "${want[@]}") <(cd "$aur" && find . -mindepth 1 -printf '%P\n' | sort)
    find "$aur" -mindepth 1 \( -type d -o -size +255999c \) -printf '%P is a directory or too large\n'
    # shellcheck disable=SC2016 # the PKGBUILD's own words
    grep -qxF "source=(\"$release/\$pkgname-\$pkgver.tar.gz\")" "$aur/PKGBUILD" ||
        grep -H '^source=' "$aur/PKGBUILD"
    [[ $(head -n 1 "$aur/PKGBUILD") == "# Maintainer: Jane Doe <jane@example.org>" ]] ||
        echo "the PKGBUILD does not start with its Maintainer line"
    if ((have_makepkg)); then
        grep -qxF $'\t'"source = $release/velk-1.2.3.tar.gz" "$aur/.SRCINFO" ||
            echo ".SRCINFO has no source under the release URL"
    fi
    # shellcheck disable=SC2016
    grep -qxF 'source=("$pkgname-$pkgver.tar.gz")' "$work/out/PKGBUILD" ||
        echo "the checkout's PKGBUILD does not build the tarball beside it"
    [[ -f $work/out/velk-1.2.3.tar.gz ]] || echo "no tarball beside the checkout's PKGBUILD"
}
check_silent "dist writes the AUR's directory for a release URL" aur_ready
no_aur() {
    dist https://example.org/velk || cat "$work/log"
    if [[ -e $work/out/aur ]]; then echo "dist wrote an AUR directory without a release URL"; fi
    if grep -q '^# Maintainer' "$work/out/PKGBUILD"; then echo "a Maintainer line without a maintainer"; fi
}
check_silent "without a release URL, dist writes the checkout's PKGBUILD only" no_aur
exit $fail
