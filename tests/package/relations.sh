#!/bin/bash
# Whether the relations of velk's PKGBUILD (depends, makedepends and
# checkdepends) install together on Arch, as `makepkg -s` installs them: what
# `pacman -T` finds missing goes to `pacman -S --asdeps --noconfirm`, which
# takes every default, so a conflict (`Remove man-db? [y/N]`) fails it.
#
#   relations.sh PKGBUILD.in
#
# The sync database holds stand-ins that carry the names, provides,
# conflicts and depends of Arch's own packages (the table below), and the
# real pacman (as fakeroot's root, in a root directory of its own) prepares
# the transaction: it resolves providers and dependencies and checks
# conflicts, then fails to download the stand-ins, which have no files. A
# transaction that reaches the download has passed. Each situation below
# is what a machine holds before makepkg runs.
# The checks are functions that check() calls by name.
# shellcheck disable=SC2317
set -u
export LC_ALL=C
pkgbuild=$1

# Arch's packages that the PKGBUILD names, and the ones that provide or
# conflict with those: NAME|PROVIDES|CONFLICTS|DEPENDS, lists space-separated.
# A new relation in the PKGBUILD needs its line here: the check below fails
# on a name that no line gives.
arch_packages=(
    "glibc|||"
    "git|||"
    "pacman|libalpm.so||"
    "sudo|||"
    "curl|libcurl.so||"
    "gnupg|||"
    "cmake|||"
    "gtest|||"
    "nlohmann-json|||"
    "bash-completion|||"
    "zsh|||"
    "fish|||"
    "tmux|||"
    "shellcheck|||"
    "groff|||"
    "man-db|man|man|groff"
    "mandoc|man|man|"
)
# A situation: what it is|the packages installed in it.
situations=(
    "a clean chroot|"
    "a machine with man-db|man-db groff"
    "a machine with mandoc|mandoc"
)

work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT

# The PKGBUILD's relations, as makepkg reads them: by sourcing it (the
# blanks that dist fills in are left empty).
mapfile -t relations < <(sed 's/@[A-Z_]*@//g' "$pkgbuild" |
    bash -c 'source /dev/stdin && printf "%s\n" "${depends[@]}" "${makedepends[@]}" "${checkdepends[@]}"')
if ((${#relations[@]} == 0)); then
    echo "FAIL - no relations read from $pkgbuild"
    exit 1
fi

# shellcheck source=../check.bash
source "$(dirname "${BASH_SOURCE[0]}")/../check.bash"

known=" "
for entry in "${arch_packages[@]}"; do
    IFS='|' read -r name provides _ _ <<<"$entry"
    known+="$name $provides "
done
in_table() {
    local relation name
    for relation in "${relations[@]}"; do
        name=${relation%%[<>=]*}
        [[ $known == *" $name "* ]] ||
            echo "$name is in no line of the table of Arch's packages: add its provides and conflicts"
    done
}
check_silent "every relation of the PKGBUILD is in the table" in_table

# desc DIR NAME PROVIDES CONFLICTS DEPENDS [local]: a database entry.
desc() {
    local dir=$1/$2-1.0-1 field value
    mkdir -p "$dir"
    {
        if [[ ${6-} != local ]]; then printf '%%FILENAME%%\n%s-1.0-1-x86_64.pkg.tar.zst\n\n' "$2"; fi
        printf '%%NAME%%\n%s\n\n%%VERSION%%\n1.0-1\n\n%%ARCH%%\nx86_64\n\n' "$2"
        for field in PROVIDES:"$3" CONFLICTS:"$4" DEPENDS:"$5"; do
            value=${field#*:}
            [[ -n $value ]] && printf '%%%s%%\n%s\n\n' "${field%%:*}" "${value// /$'\n'}"
        done
    } >"$dir/desc"
    if [[ ${6-} == local ]]; then printf '%%FILES%%\n\n' >"$dir/files"; fi
}
mkdir -p "$work/sync"
for entry in "${arch_packages[@]}"; do
    IFS='|' read -r name provides conflicts depends <<<"$entry"
    desc "$work/sync" "$name" "$provides" "$conflicts" "$depends"
done

# installs "INSTALLED...": makepkg -s's two pacman calls on a machine that
# holds INSTALLED.
installs() {
    local root=$work/machine name entry provides conflicts depends missing out
    rm -rf "$root"
    mkdir -p "$root/root" "$root/db/local" "$root/db/sync" "$root/cache"
    echo 9 >"$root/db/local/ALPM_DB_VERSION"
    (cd "$work/sync" && tar -czf "$root/db/sync/extra.db" -- *) || return
    for name in $1; do
        for entry in "${arch_packages[@]}"; do
            [[ $entry == "$name|"* ]] || continue
            IFS='|' read -r _ provides conflicts depends <<<"$entry"
            desc "$root/db/local" "$name" "$provides" "$conflicts" "$depends" local
        done
    done
    cat >"$root/pacman.conf" <<EOF
[options]
RootDir = $root/root
DBPath = $root/db/
CacheDir = $root/cache/
LogFile = $root/pacman.log
GPGDir = $root/gnupg/
HookDir = $root/hooks/
Architecture = x86_64
SigLevel = Never

[extra]
Server = file://$root/nowhere
EOF
    mapfile -t missing < <(pacman --config "$root/pacman.conf" -T -- "${relations[@]}")
    ((${#missing[@]})) || return 0
    out=$(fakeroot pacman --config "$root/pacman.conf" -S --asdeps --noconfirm -- "${missing[@]}" 2>&1)
    grep -q '^:: Retrieving packages' <<<"$out" || {
        echo "pacman -S --asdeps --noconfirm ${missing[*]}:"
        printf '%s\n' "$out"
    }
}
for situation in "${situations[@]}"; do
    check_silent "makepkg -s installs them on ${situation%%|*}" installs "${situation#*|}"
done
exit $fail
