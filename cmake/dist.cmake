# The release tarball, its PKGBUILD and the PKGBUILD's .SRCINFO: run by the
# dist target as
#   cmake -DSOURCE_DIR=... -DOUTPUT_DIR=... -DVERSION=... [-DHOMEPAGE=...] [-DRELEASE_URL=...]
#         -P dist.cmake
# The tarball is `git archive` of HEAD, so it holds what is committed, and
# git writes the same bytes for the same commit. Without HOMEPAGE the
# PKGBUILD's url is the repository's remote, as a web address.
cmake_minimum_required(VERSION 3.25)
find_program(GIT git REQUIRED)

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
  set(url)
  if(remote)
    execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} remote get-url ${remote}
                    OUTPUT_VARIABLE url OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  endif()
  # git@host:path and ssh://[user@]host/path name the same repository as
  # https://host/path; a local path or another scheme has no web address.
  if(url MATCHES "^[^/@:]+@([^/:]+):(.+)$")
    set(url "https://${CMAKE_MATCH_1}/${CMAKE_MATCH_2}")
  elseif(url MATCHES "^ssh://([^/@]+@)?([^/:]+)(:[0-9]+)?/(.+)$")
    set(url "https://${CMAKE_MATCH_2}/${CMAKE_MATCH_4}")
  endif()
  if(NOT url MATCHES "^https?://")
    if(remote)
      set(why "its remote ${remote} is ${url}, not a web address")
    else()
      set(why "the repository has no remote")
    endif()
    message(FATAL_ERROR "the PKGBUILD needs a url, and ${why}: configure with -DVELK_HOMEPAGE=URL")
  endif()
  # A user name or token in the remote's address stays out of the PKGBUILD.
  string(REGEX REPLACE "^(https?://)[^/@]+@" "\\1" url "${url}")
  string(REGEX REPLACE "\\.git/?$" "" url "${url}")
  set(${out} ${url} PARENT_SCOPE)
endfunction()
if(NOT HOMEPAGE)
  repository_url(HOMEPAGE)
endif()

set(name velk-${VERSION})
set(tarball ${OUTPUT_DIR}/${name}.tar.gz)
file(MAKE_DIRECTORY ${OUTPUT_DIR})
execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} status --porcelain --untracked-files=no
                OUTPUT_VARIABLE changes COMMAND_ERROR_IS_FATAL ANY)
if(changes)
  message(WARNING "uncommitted changes are not in ${name}.tar.gz: it holds HEAD")
endif()
execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} archive --prefix=${name}/ -o ${tarball} HEAD
                COMMAND_ERROR_IS_FATAL ANY)
file(SHA256 ${tarball} SHA256)
if(RELEASE_URL)
  set(SOURCE "${RELEASE_URL}/\$pkgname-\$pkgver.tar.gz")
else()
  set(SOURCE "\$pkgname-\$pkgver.tar.gz")
endif()

configure_file(${SOURCE_DIR}/packaging/arch/PKGBUILD.in ${OUTPUT_DIR}/PKGBUILD @ONLY)

# The AUR wants .SRCINFO beside the PKGBUILD, as makepkg writes it. makepkg
# refuses to run as root: then it runs as nobody, which only reads the
# PKGBUILD; makepkg wants its directories writable all the same, so they
# point to the temporary directory, where --printsrcinfo writes nothing.
set(srcinfo ${OUTPUT_DIR}/.SRCINFO)
file(REMOVE ${srcinfo})
set(how "run `makepkg --printsrcinfo > .SRCINFO` in ${OUTPUT_DIR} as a user other than root")
find_program(MAKEPKG makepkg)
set(as_user)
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
    set(how "${how} (for root, velk runs it as nobody with setpriv, which is missing)")
  endif()
endif()
if(MAKEPKG)
  execute_process(COMMAND ${as_user} ${MAKEPKG} --printsrcinfo WORKING_DIRECTORY ${OUTPUT_DIR}
                  OUTPUT_FILE ${srcinfo}.tmp ERROR_VARIABLE error RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    file(REMOVE ${srcinfo}.tmp)
    message(FATAL_ERROR "makepkg --printsrcinfo failed (${status}): ${error}")
  endif()
  file(RENAME ${srcinfo}.tmp ${srcinfo})
  message(STATUS "wrote ${tarball}, ${OUTPUT_DIR}/PKGBUILD and its .SRCINFO")
else()
  message(WARNING "no makepkg here, so no .SRCINFO: ${how} before publishing the PKGBUILD in the AUR")
  message(STATUS "wrote ${tarball} and ${OUTPUT_DIR}/PKGBUILD")
endif()
