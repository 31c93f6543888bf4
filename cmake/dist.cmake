# The release tarball, its PKGBUILD and the PKGBUILD's .SRCINFO: run by the
# dist target as
#   cmake -DSOURCE_DIR=... -DOUTPUT_DIR=... -DVERSION=... [-DHOMEPAGE=...] [-DRELEASE_URL=...]
#         [-DMAINTAINER=...] -P dist.cmake
# The tarball is `git archive` of HEAD, so it holds what is committed, and
# git writes the same bytes for the same commit. OUTPUT_DIR gets the tarball
# and a PKGBUILD that builds it from beside itself (a checkout's package);
# with RELEASE_URL, OUTPUT_DIR/aur gets what the AUR takes: a PKGBUILD that
# downloads the tarball from RELEASE_URL, and its .SRCINFO. Without HOMEPAGE
# the PKGBUILD's url is the repository's remote, as a web address.
#
# Every value that goes into a PKGBUILD is checked first, since makepkg runs
# the PKGBUILD as shell code (here already, for .SRCINFO, and then on every
# machine that builds it): an address is http(s) in letters, digits and
# ._~%+-/ only, without credentials, query or fragment; the maintainer is one
# line. Anything else is refused, with what to set instead.
cmake_minimum_required(VERSION 3.25)
find_program(GIT git REQUIRED)

# The AUR's git hook refuses any blob over this many bytes.
set(aur_blob_limit 256000)

# `value` with every byte outside printable ASCII shown as "?", for messages.
function(printable out value)
  string(REGEX REPLACE "[^ -~]" "?" value "${value}")
  set(${out} "\"${value}\"" PARENT_SCOPE)
endfunction()

# check_url(WHAT URL FIX): fails with "WHAT URL ...: FIX" unless URL is an
# address a PKGBUILD can hold as it is, inside double quotes.
function(check_url what url fix)
  printable(shown "${url}")
  if(NOT url MATCHES "^https?://")
    set(why "is not an http or https address")
  elseif(url MATCHES "^https?://[^/]*@")
    set(why "holds credentials (a user or token before @), which stay out of the PKGBUILD")
  elseif(url MATCHES "[?#]")
    set(why "has a query or a fragment, which stay out of the PKGBUILD")
  elseif(NOT url MATCHES "^https?://[A-Za-z0-9.-]+(:[0-9]+)?(/[A-Za-z0-9._~%+/-]*)?$")
    set(why "holds characters other than letters, digits and ._~%+-/ (and : before a port)")
  else()
    return()
  endif()
  message(FATAL_ERROR "${what} ${shown} ${why}: ${fix}")
endfunction()

# The remote that HEAD's branch follows, else origin, else the only one.
function(repository_url out)
  set(remote)
  execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} rev-parse --abbrev-ref --symbolic-full-name @{upstream}
                  OUTPUT_VARIABLE upstream OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
                  RESULT_VARIABLE status)
  if(status EQUAL 0 AND upstream MATCHES "^([^/]+)/")
    set(remote ${CMAKE_MATCH_1})
  endif()
  execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} remote OUTPUT_VARIABLE remotes
                  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  string(REPLACE "\n" ";" remotes "${remotes}")
  if(NOT remote)
    list(LENGTH remotes count)
    if("origin" IN_LIST remotes)
      set(remote origin)
    elseif(count EQUAL 1)
      set(remote ${remotes})
    endif()
  endif()
  set(fix "configure with -DVELK_HOMEPAGE=URL")
  if(NOT remote)
    message(FATAL_ERROR "the PKGBUILD needs a url, and the repository has no remote: ${fix}")
  endif()
  execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} remote get-url ${remote}
                  OUTPUT_VARIABLE url OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  # git@host:path and ssh://[user@]host/path name the same repository as
  # https://host/path (the user there is the ssh login); a local path or
  # another scheme has no web address.
  if(url MATCHES "^[^/@:]+@([^/:]+):(.+)$")
    set(url "https://${CMAKE_MATCH_1}/${CMAKE_MATCH_2}")
  elseif(url MATCHES "^ssh://([^/@]+@)?([^/:]+)(:[0-9]+)?/(.+)$")
    set(url "https://${CMAKE_MATCH_2}/${CMAKE_MATCH_4}")
  endif()
  check_url("the PKGBUILD needs a url, and the remote ${remote}'s address" "${url}" "${fix}")
  string(REGEX REPLACE "\\.git/?$" "" url "${url}")
  set(${out} ${url} PARENT_SCOPE)
endfunction()

if(NOT VERSION MATCHES "^[0-9A-Za-z._+]+$")
  printable(shown "${VERSION}")
  message(FATAL_ERROR "the version ${shown} is no pkgver (letters, digits and ._+ only)")
endif()
if(HOMEPAGE)
  check_url("VELK_HOMEPAGE" "${HOMEPAGE}" "give velk's home page as https://host/path")
else()
  repository_url(HOMEPAGE)
endif()
if(RELEASE_URL)
  string(REGEX REPLACE "/+$" "" RELEASE_URL "${RELEASE_URL}")
  check_url("VELK_RELEASE_URL" "${RELEASE_URL}"
            "give the directory the release tarballs are published in as https://host/path")
endif()
# The maintainer goes into a comment: one line of text. The AUR wants one.
string(ASCII 1 first_control)
string(ASCII 31 last_control)
string(ASCII 127 delete)
if(MAINTAINER MATCHES "[${first_control}-${last_control}${delete}]")
  printable(shown "${MAINTAINER}")
  message(FATAL_ERROR "VELK_MAINTAINER ${shown} holds a line break or another control character: "
                      "give it as one line, Name <address>")
endif()
if(RELEASE_URL AND NOT MAINTAINER)
  message(FATAL_ERROR "the AUR's PKGBUILD names its maintainer: configure with "
                      "-DVELK_MAINTAINER='Name <address>' beside -DVELK_RELEASE_URL")
endif()
if(MAINTAINER)
  set(MAINTAINER_LINE "# Maintainer: ${MAINTAINER}\n")
else()
  set(MAINTAINER_LINE)
endif()

set(name velk-${VERSION})
set(tarball ${OUTPUT_DIR}/${name}.tar.gz)
set(aur_dir ${OUTPUT_DIR}/aur)
file(MAKE_DIRECTORY ${OUTPUT_DIR})
file(REMOVE_RECURSE ${aur_dir})
execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} status --porcelain --untracked-files=no
                OUTPUT_VARIABLE changes COMMAND_ERROR_IS_FATAL ANY)
if(changes)
  message(WARNING "uncommitted changes are not in ${name}.tar.gz: it holds HEAD")
endif()
execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} archive --prefix=${name}/ -o ${tarball} HEAD
                COMMAND_ERROR_IS_FATAL ANY)
file(SHA256 ${tarball} SHA256)

# The AUR wants .SRCINFO beside the PKGBUILD, as makepkg writes it. makepkg
# refuses to run as root: then it runs as nobody, which only reads the
# PKGBUILD; makepkg wants its directories writable all the same, so they
# point to the temporary directory, where --printsrcinfo writes nothing.
find_program(MAKEPKG makepkg)
set(as_user)
set(no_makepkg_why)
execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
if(uid STREQUAL "0")
  find_program(SETPRIV setpriv)
  execute_process(COMMAND id -g nobody OUTPUT_VARIABLE nobody_group OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE status ERROR_QUIET)
  if(SETPRIV AND status EQUAL 0)
    set(scratch /tmp)
    if(DEFINED ENV{TMPDIR})
      set(scratch $ENV{TMPDIR})
    endif()
    set(as_user ${SETPRIV} --reuid=nobody --regid=${nobody_group} --clear-groups
                ${CMAKE_COMMAND} -E env HOME=/ BUILDDIR=${scratch} PKGDEST=${scratch}
                SRCDEST=${scratch} SRCPKGDEST=${scratch} LOGDEST=${scratch} --)
  else()
    set(MAKEPKG MAKEPKG-NOTFOUND)
    set(no_makepkg_why " (for root, velk runs it as nobody with setpriv, which is missing)")
  endif()
endif()

# pkgbuild(DIR SOURCE): DIR/PKGBUILD with SOURCE as its source, and its
# .SRCINFO where makepkg is. Sets `wrote` to the files written.
function(pkgbuild dir SOURCE)
  configure_file(${SOURCE_DIR}/packaging/arch/PKGBUILD.in ${dir}/PKGBUILD @ONLY)
  set(srcinfo ${dir}/.SRCINFO)
  file(REMOVE ${srcinfo})
  if(NOT MAKEPKG)
    message(WARNING "no makepkg here, so no .SRCINFO: run `makepkg --printsrcinfo > .SRCINFO` in "
                    "${dir} as a user other than root${no_makepkg_why} before publishing the "
                    "PKGBUILD in the AUR")
    set(wrote ${dir}/PKGBUILD PARENT_SCOPE)
    return()
  endif()
  execute_process(COMMAND ${as_user} ${MAKEPKG} --printsrcinfo WORKING_DIRECTORY ${dir}
                  OUTPUT_FILE ${srcinfo}.tmp ERROR_VARIABLE error RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    file(REMOVE ${srcinfo}.tmp)
    message(FATAL_ERROR "makepkg --printsrcinfo failed (${status}): ${error}")
  endif()
  file(RENAME ${srcinfo}.tmp ${srcinfo})
  set(wrote "${dir}/PKGBUILD and its .SRCINFO" PARENT_SCOPE)
endfunction()

pkgbuild(${OUTPUT_DIR} "\$pkgname-\$pkgver.tar.gz")
message(STATUS "wrote ${tarball}, ${wrote}")
if(RELEASE_URL)
  pkgbuild(${aur_dir} "${RELEASE_URL}/\$pkgname-\$pkgver.tar.gz")
  # What the AUR's hook refuses: a subdirectory (but keys/ and LICENSES/,
  # which this has no use for) or a blob over the limit.
  file(GLOB entries LIST_DIRECTORIES true ${aur_dir}/* ${aur_dir}/.*)
  foreach(entry ${entries})
    if(IS_DIRECTORY ${entry})
      message(FATAL_ERROR "${entry} is a directory: the AUR takes none")
    endif()
    file(SIZE ${entry} size)
    if(size GREATER_EQUAL aur_blob_limit)
      message(FATAL_ERROR "${entry} has ${size} bytes: the AUR takes files under ${aur_blob_limit}")
    endif()
  endforeach()
  message(STATUS "wrote ${wrote} for the AUR; publish ${tarball} as "
                 "${RELEASE_URL}/${name}.tar.gz")
endif()
