#!/bin/bash
# The AUR RPC stand-in answering the real curl on the loopback address of a network namespace
# of its own: info, provides and name search answers computed from .SRCINFO files, the fields
# given for a base, an error answer, an unknown path, the request log, and its ending by itself
# after its requests or its time.
#
#   aur_rpc_server_test.sh SERVER
#
# Exits 0 when every check passes, 1 when one fails, 77 (skipped) when it cannot run here.
set -u
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

if [[ ${1-} != --inside ]]; then
    server=${1:?usage: aur_rpc_server_test.sh SERVER}
    unshare --net true 2>/dev/null || {
        echo "SKIP: needs a network namespace (Debian and Arch: run the tests as root)"
        exit 77
    }
    exec unshare --net bash "${BASH_SOURCE[0]}" --inside "$server"
fi
server=$2
ip link set lo up || exit 1

# shellcheck source=../check.bash
. "$HERE/../check.bash"
# shellcheck source=aur_rpc.bash
. "$HERE/aur_rpc.bash"

# shellcheck disable=SC2317 # called through check
equals() { [[ $1 == "$2" ]] || printf 'got:      %s\nexpected: %s\n' "$1" "$2"; }

work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT

cat >"$work/utils.SRCINFO" <<'SRCINFO'
pkgbase = nvidia-470xx-utils
	pkgver = 470.256.02
	pkgrel = 3
	epoch = 1
	makedepends = linux-headers
	depends = xorg-server
	provides = NVIDIA-UTILS=470.256.02

pkgname = nvidia-470xx-utils

pkgname = nvidia-470xx-dkms
	depends = dkms
	depends = nvidia-470xx-utils=470.256.02
	provides =
SRCINFO
cat >"$work/libfoo.SRCINFO" <<'SRCINFO'
pkgbase = libfoo-git
	pkgver = r12.abc
	pkgrel = 1
	checkdepends = bats
	provides = libfoo.so=1-64
	provides = libfoo

pkgname = libfoo-git
SRCINFO

# start [ARG...]: the server in the background; sets $pid and $base once it listens.
start() {
    aur_rpc_start "$server" "$work" "$@"
    pid=$aur_rpc_pid base=${aur_rpc_url-}
}

get() { # get PATH: the answer's body on standard output, curl's status as ours
    curl -fsS --globoff --proto =http --max-time 10 -- "$base$1"
}

start --requests 5 --seconds 60 "$work/utils.SRCINFO" "$work/libfoo.SRCINFO"
check_silent "it listens and says on which port" test -n "$base"

check_silent "an info answer for a split member, an unknown name left out" equals \
    "$(get '/rpc/v5/info?arg[]=nvidia-470xx-dkms&arg[]=nosuch&arg[]=libfoo%2Dgit')" \
    '{"version":5,"type":"multiinfo","resultcount":2,"results":[{"Name":"nvidia-470xx-dkms","PackageBase":"nvidia-470xx-utils","Version":"1:470.256.02-3","Depends":["dkms","nvidia-470xx-utils=470.256.02"],"MakeDepends":["linux-headers"]},{"Name":"libfoo-git","PackageBase":"libfoo-git","Version":"r12.abc-1","CheckDepends":["bats"],"Provides":["libfoo.so=1-64","libfoo"]}]}'
check_silent "a provides search, by the provide's name" equals \
    "$(get '/rpc/v5/search/libfoo.so?by=provides')" \
    '{"version":5,"type":"search","resultcount":1,"results":[{"Name":"libfoo-git","PackageBase":"libfoo-git","Version":"r12.abc-1"}]}'
check_silent "another search field: the error answer" equals "$(get '/rpc/v5/search/x?by=maintainer')" \
    '{"version":5,"type":"error","resultcount":0,"results":[],"error":"Incorrect by field specified."}'
get /nowhere >/dev/null 2>"$work/err"
check_silent "an unknown path: curl -f fails with 22" equals "$?" 22
get '/rpc/v5/info?arg[]=nvidia-470xx-utils' >/dev/null
wait "$pid"
check_silent "after its five requests it ends by itself, with status 0" equals "$?" 0
check_silent "the log holds each request's target" equals "$(cat "$work/rpc.log")" "$(printf '%s\n' \
    '/rpc/v5/info?arg[]=nvidia-470xx-dkms&arg[]=nosuch&arg[]=libfoo%2Dgit' \
    '/rpc/v5/search/libfoo.so?by=provides' '/rpc/v5/search/x?by=maintainer' /nowhere \
    '/rpc/v5/info?arg[]=nvidia-470xx-utils')"

printf '{"type":"multiinfo","results":[' >"$work/raw"
start --requests 1 --raw "$work/raw"
check_silent "--raw: any bytes, for every request" equals "$(get /rpc/v5/info?arg[]=x)" \
    '{"type":"multiinfo","results":['
wait "$pid"

start --requests 2 --orphan nvidia-470xx-utils --out-of-date nvidia-470xx-utils=1767225600 \
    --submitted libfoo-git=1767000000 "$work/utils.SRCINFO" "$work/libfoo.SRCINFO"
check_silent "a base's maintainer, out-of-date flag and first submission, where given" equals \
    "$(get '/rpc/v5/info?arg[]=nvidia-470xx-dkms&arg[]=libfoo-git')" \
    '{"version":5,"type":"multiinfo","resultcount":2,"results":[{"Name":"nvidia-470xx-dkms","PackageBase":"nvidia-470xx-utils","Version":"1:470.256.02-3","Depends":["dkms","nvidia-470xx-utils=470.256.02"],"MakeDepends":["linux-headers"],"Maintainer":null,"OutOfDate":1767225600},{"Name":"libfoo-git","PackageBase":"libfoo-git","Version":"r12.abc-1","CheckDepends":["bats"],"Provides":["libfoo.so=1-64","libfoo"],"FirstSubmitted":1767000000}]}'
check_silent "a name search: the names that hold the word" equals \
    "$(get '/rpc/v5/search/470xx?by=name')" \
    '{"version":5,"type":"search","resultcount":2,"results":[{"Name":"nvidia-470xx-utils","PackageBase":"nvidia-470xx-utils","Version":"1:470.256.02-3"},{"Name":"nvidia-470xx-dkms","PackageBase":"nvidia-470xx-utils","Version":"1:470.256.02-3"}]}'
wait "$pid"

start --seconds 1 "$work/libfoo.SRCINFO"
wait "$pid"
check_silent "asked nothing, it ends by itself after its time" equals "$?" 0

exit "$fail"
