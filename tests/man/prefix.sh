#!/bin/bash
# Installs the build tree under a fresh prefix and checks that every path the
# installed manual pages name (the .I lines) is a file that the installation
# put there:
#
#   prefix.sh CMAKE BUILD_DIR
set -u
cmake=$1 build=$2
export LC_ALL=C
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || {
    cat "$work/install.log"
    exit 1
}
named=0 fail=0
for page in "$prefix"/share/man/man1/*.1; do
    while IFS= read -r path; do
        named=$((named + 1))
        if [[ ! -f $path ]]; then
            echo "FAIL - ${page##*/} names $path, which is not installed"
            fail=1
        fi
    done < <(sed -n 's/\\-/-/g; s/^\.I \(\/[^ ]*\)$/\1/p' "$page")
done
if ((named == 0)); then
    echo "FAIL - no installed page names a path"
    exit 1
fi
((fail == 0)) && echo "ok - the $named paths the pages name are installed under $prefix"
exit $fail
