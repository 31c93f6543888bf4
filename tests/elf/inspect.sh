#!/bin/sh
# Checks what velk needs at run time, from the binary alone.
#
#   inspect.sh static|dynamic|iostreams VELK LINK_KIND READELF NM
#
# static:    no program interpreter and no shared library (nothing but the
#            kernel is needed); a static PIE (LINK_KIND static-pie) is ET_DYN
#            and binds at once (BIND_NOW, FLAGS_1 NOW) with a RELRO segment,
#            plain -static (LINK_KIND static) is ET_EXEC; and nothing of NSS,
#            which a static binary would have to load at run time.
# dynamic:   a PIE with full RELRO (a RELRO segment, BIND_NOW and FLAGS_1
#            NOW) that needs no shared library but glibc's (libc, libm,
#            libpthread, libdl, librt, ... and the dynamic loader), which is
#            all velk's package depends on: a link without --as-needed names
#            libm, and glibc's package has it. Reads the headers only, so it
#            serves a stripped binary too.
# iostreams: none of iostreams' objects or instantiations, and none of
#            libstdc++'s locale and iconv code that they pull in.
# static and iostreams read the symbol table: give them the unstripped binary
# of the build tree. A binary without one fails, since nothing could be
# checked.
# Prints one line per problem and ends with a summary; exits 1 on any.
part=$1 velk=$2 kind=$3 readelf=$4 nm=$5
problems=0
problem() {
    echo "FAIL: $*"
    problems=$((problems + 1))
}

headers=$("$readelf" -hldW "$velk") || {
    echo "readelf cannot read $velk"
    exit 2
}
symbols=
if [ "$part" != dynamic ]; then
    # nm says "no symbols" on standard error of a stripped binary, and
    # exits 0.
    symbols=$("$nm" "$velk" 2>/dev/null) || {
        echo "nm cannot read $velk"
        exit 2
    }
    [ -n "$symbols" ] || {
        echo "$velk has no symbol table (stripped?): nothing to check"
        exit 2
    }
fi
# symbol_problems WHAT PATTERN: one problem per defined or undefined symbol
# whose name matches the extended regular expression PATTERN.
symbol_problems() {
    found=$(printf '%s\n' "$symbols" | awk '{print $NF}' | grep -E -- "$2" | sort -u | head -n 10)
    if [ -n "$found" ]; then
        # shellcheck disable=SC2086 # one argument per symbol
        problem "$1:" $found
    fi
}

case $part in
static)
    printf '%s\n' "$headers" | grep -q 'INTERP' && problem "a program interpreter is requested"
    printf '%s\n' "$headers" | grep -q '(NEEDED)' &&
        problem "shared libraries are needed:" "$(printf '%s\n' "$headers" | grep '(NEEDED)')"
    printf '%s\n' "$headers" | grep -q 'GNU_RELRO' || problem "no RELRO segment"
    case $kind in
    static-pie)
        printf '%s\n' "$headers" | grep -Eq 'Type: +DYN' || problem "not ET_DYN (a PIE)"
        printf '%s\n' "$headers" | grep -Eq '\(FLAGS\) +.*BIND_NOW' || problem "no BIND_NOW in FLAGS"
        printf '%s\n' "$headers" | grep -Eq '\(FLAGS_1\) +.*NOW' || problem "no NOW in FLAGS_1"
        ;;
    static)
        printf '%s\n' "$headers" | grep -Eq 'Type: +EXEC' || problem "not ET_EXEC"
        ;;
    *)
        echo "unknown link kind $kind"
        exit 2
        ;;
    esac
    symbol_problems "NSS, which a static binary cannot use" \
        '^(_nss_|__nss_|getpw(nam|uid|ent)|getgr(nam|gid|ent)|getspnam|getaddrinfo$|gethostby|getservby|getprotoby|initgroups$)'
    ;;
dynamic)
    printf '%s\n' "$headers" | grep -q 'Requesting program interpreter' ||
        problem "no program interpreter requested"
    printf '%s\n' "$headers" | grep -Eq 'Type: +DYN' || problem "not ET_DYN"
    printf '%s\n' "$headers" | grep -Eq '\(FLAGS_1\) +.*PIE' || problem "no PIE in FLAGS_1"
    printf '%s\n' "$headers" | grep -q 'GNU_RELRO' || problem "no RELRO segment"
    printf '%s\n' "$headers" | grep -Eq '\(FLAGS\) +.*BIND_NOW' || problem "no BIND_NOW in FLAGS"
    printf '%s\n' "$headers" | grep -Eq '\(FLAGS_1\) +.*NOW' || problem "no NOW in FLAGS_1"
    # The libraries of glibc's package, on any architecture.
    glibc='lib(c|m|mvec|pthread|dl|rt|util|resolv|anl|nsl|BrokenLocale|thread_db|c_malloc_debug)\.so\.[0-9]+|ld-linux[-a-z0-9_]*\.so\.[0-9]+'
    needed=$(printf '%s\n' "$headers" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p' | grep -Evx "$glibc")
    if [ -n "$needed" ]; then
        # shellcheck disable=SC2086 # one argument per library
        problem "shared libraries other than glibc's are needed:" $needed
    fi
    ;;
iostreams)
    symbol_problems "iostreams" '^_ZSt(4cout|4cerr|4clog|3cin)$|^_ZNSo|^_ZNSi|basic_ostream|basic_istream|ios_base4Init'
    # libstdc++'s locale machinery, which iostreams bring along. (setlocale
    # and dlopen stay: the static C library's own stdio and start-up refer to
    # them, and velk calls neither.)
    symbol_problems "C++ locales and iconv" '^(newlocale|__newlocale|iconv_open|_ZNSt6locale)'

    ;;
*)
    echo "unknown part $part"
    exit 2
    ;;
esac

if [ "$problems" -eq 0 ]; then
    echo "$part: no problems"
    exit 0
fi
echo "$part: $problems problems"
exit 1
