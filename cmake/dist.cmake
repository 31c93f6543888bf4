# The release tarball and its PKGBUILD: run by the dist target as
#   cmake -DSOURCE_DIR=... -DOUTPUT_DIR=... -DVERSION=... -DHOMEPAGE=... [-DRELEASE_URL=...]
#         -P dist.cmake
# The tarball is `git archive` of HEAD, so it holds what is committed, and
# git writes the same bytes for the same commit.
find_program(GIT git REQUIRED)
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
message(STATUS "wrote ${tarball} and ${OUTPUT_DIR}/PKGBUILD")
