#!/bin/bash
# Builds velk's Arch package the way a packager does, and checks what it holds:
#
#   run.sh SOURCE_DIR VERSION ELF_INSPECT READELF NM
#
# The dist step writes the tarball of HEAD, its PKGBUILD and .SRCINFO; the
# tarball and the PKGBUILD alone go into an empty directory, where makepkg
# builds, check() included, with a makepkg.conf that carries Arch's default
# build flags and options (the debug package and LTO among them), as the
# calling user, or as nobody when that is root, since makepkg refuses to run
# as root. A compiler warning in the build fails the test. --nodeps: the
# build machine may not be Arch, whose package database would know cmake and
# gtest. CI=true for makepkg, as build services set it: check() must still
# skip what its checkdepends do not bring. Exits 77 (skipped) without a git
# checkout.
# The checks are functions that check() calls by name.
# shellcheck disable=SC2317
set -u
src=$1 version=$2 inspect=$3 readelf=$4 nm=$5
export LC_ALL=C
# The jobs that the build and check() may use. makepkg runs on that many
# CPUs, so that nproc, -flto=auto and make agree.
jobs=5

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
mkdir "$work/build"
cp "$work/dist/velk-$version.tar.gz" "$work/dist/PKGBUILD" "$work/build/"

# Arch's makepkg.conf for x86_64, on top of this machine's for what the flags
# do not cover (download agents, compression, strip options). Arch's gcc
# protects the stack by default; other compilers are told to.
{
    cat /etc/makepkg.conf
    cat <<'CONF'
CFLAGS="-march=x86-64 -mtune=generic -O2 -pipe -fno-plt -fexceptions \
        -Wp,-D_FORTIFY_SOURCE=3 -Wformat -Werror=format-security \
        -fstack-clash-protection -fcf-protection \
        -fno-omit-frame-pointer -mno-omit-leaf-frame-pointer -fstack-protector-strong"
CXXFLAGS="$CFLAGS -Wp,-D_GLIBCXX_ASSERTIONS"
LDFLAGS="-Wl,-O1 -Wl,--sort-common -Wl,--as-needed -Wl,-z,relro -Wl,-z,now \
         -Wl,-z,pack-relative-relocs"
LTOFLAGS="-flto=auto"
DEBUG_CFLAGS="-g"
DEBUG_CXXFLAGS="$DEBUG_CFLAGS"
BUILDENV=(!distcc color !ccache check !sign)
OPTIONS=(strip docs !libtool !staticlibs emptydirs zipman purge debug lto)
CONF
    echo "MAKEFLAGS=-j$jobs"
} >"$work/makepkg.conf"

# The first $jobs CPUs this test may run on.
cpus=()
IFS=, read -ra ranges < <(taskset -pc $$ | sed 's/.*: //')
for r in "${ranges[@]}"; do
    for ((c = ${r%-*}; c <= ${r#*-}; c++)); do cpus+=("$c"); done
done
cpu_list=$(IFS=,; echo "${cpus[*]:0:jobs}")

as_builder=()
if ((EUID == 0)); then
    chown -R nobody "$work/build"
    as_builder=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups)
fi
# A clean environment: nothing of the caller's (PKGDEST, CFLAGS, a
# ~/.makepkg.conf) reaches makepkg but PATH.
(cd "$work/build" && taskset -c "$cpu_list" "${as_builder[@]}" \
    env -i PATH="$PATH" HOME="$work/build" LC_ALL=C CI=true \
    makepkg --config "$work/makepkg.conf" --nodeps) >"$work/makepkg.log" 2>&1 || {
    echo "FAIL - makepkg"
    # What check()'s failed tests said, then how the build ended.
    grep -A 20 -E ': Failure$' "$work/makepkg.log" | head -n 120
    tail -n 60 "$work/makepkg.log"
    exit 1
}

# shellcheck source=../check.bash
source "$(dirname "${BASH_SOURCE[0]}")/../check.bash"

srcinfo() {
    local line
    for line in 'pkgbase = velk' "	pkgver = $version" '	depends = glibc' 'pkgname = velk'; do
        grep -qxF "$line" "$work/dist/.SRCINFO" || echo "no line '$line' in .SRCINFO"
    done
}
check_silent "dist writes the PKGBUILD's .SRCINFO" srcinfo
# The build: from `Starting build()` to `Starting check()`.
warnings() {
    sed -n '/Starting build()/,/Starting check()/p' "$work/makepkg.log" |
        grep -E '(^|[: ])warning: |^CMake Warning' | head -n 20
}
check_silent "the build under Arch's flags prints no warning" warnings
checked() {
    grep -q 'Starting check()' "$work/makepkg.log" || echo "check() did not run"
    grep -Eq '^100% tests passed, 0 tests failed out of [1-9]' "$work/makepkg.log" ||
        echo "check() did not pass every test"
}
check_silent "check() ran the tests, and they passed" checked
# What check() skipped, and why.
grep -E '^\s+[0-9]+ - .*\(Skipped\)$' "$work/makepkg.log" | sed 's/^\s*/check() skipped /'
# The flags that CMake was given are makepkg.conf's, LTO and the debug
# package's prefix map among them.
flags() {
    local cache=$work/build/src/build/CMakeCache.txt flag
    for flag in -flto=auto -ffile-prefix-map= -fstack-clash-protection -D_GLIBCXX_ASSERTIONS; do
        grep -q "^CMAKE_CXX_FLAGS:STRING=.*$flag" "$cache" || echo "CXXFLAGS lack $flag"
    done
    grep -q '^CMAKE_EXE_LINKER_FLAGS:STRING=.*-z,now' "$cache" || echo "LDFLAGS lack -z,now"
}
check_silent "the build had Arch's flags" flags

pkg=$(find "$work/build" -maxdepth 1 -name "velk-$version-*.pkg.tar.*" ! -name 'velk-debug-*')
[[ -f $pkg ]] || {
    echo "FAIL - no package in $work/build:"
    ls "$work/build"
    exit 1
}
debug=$(find "$work/build" -maxdepth 1 -name "velk-debug-$version-*.pkg.tar.*")
check_silent "makepkg made the debug package too" test -f "$debug"
bsdtar -tf "$pkg" | sort >"$work/contents"
holds() {
    local f
    for f in "$@"; do grep -qxF "$f" "$work/contents" || echo "missing $f"; done
}
check_silent "the package holds the binary, the completions, README and LICENSE" holds \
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
check_silent "the package holds every manual page" has_pages
check_silent "the package is MIT licensed" grep -qx 'license = MIT' <(bsdtar -xOf "$pkg" .PKGINFO)

mkdir "$work/root"
bsdtar -xf "$pkg" -C "$work/root"
renders() {
    local page=$work/root/usr/share/man/man1/$1.1.gz out
    [[ -e $page ]] || page=${page%.gz}
    out=$(MANWIDTH=80 man -l "$page" 2>&1 >/dev/null) || echo "man -l $1 failed"
    printf '%s' "$out"
}
for page in "${pages[@]}"; do check_silent "man -l renders $page from the package" renders "$page"; done
runs() {
    [[ $("$work/root/usr/bin/velk" help install) == "installs a package from the aur"* ]] ||
        echo "the packaged velk does not answer 'velk help install'"
}
check_silent "the packaged velk runs" runs
linked() {
    local out
    out=$(sh "$inspect" dynamic "$work/root/usr/bin/velk" dynamic "$readelf" "$nm") ||
        printf '%s\n' "$out"
}
check_silent "the packaged velk is a PIE with full RELRO that needs only glibc's libraries" linked
# velk-completion(1) names where the completion scripts went, and each
# shell's page where its script went.
completion_page() { # page, path
    local page=$work/root/usr/share/man/man1/$1.1.gz text
    if [[ -e $page ]]; then text=$(gzip -dc "$page"); else text=$(cat "${page%.gz}"); fi
    text=${text//\\-/-} # man(7) source writes a hyphen as \-
    grep -q "^\.I $2\$" <<<"$text" || echo "$1(1) does not name $2"
    if grep -q '/usr/local' <<<"$text"; then echo "$1(1) names /usr/local"; fi
}
for entry in velk-completion:bash-completion/completions/velk \
    velk-completion-bash:bash-completion/completions/velk velk-completion-zsh:zsh/site-functions/_velk \
    velk-completion-fish:fish/vendor_completions.d/velk.fish; do
    check_silent "${entry%%:*}(1) from the package names /usr/share/${entry#*:}" \
        completion_page "${entry%%:*}" "/usr/share/${entry#*:}"
done
exit $fail
