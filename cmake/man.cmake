# Writes velk's manual pages: the hand-written sections of man/ with their
# @VELK_DATADIR@ filled in, then velk-man's pages from the command tree.
#   cmake -DVELK_MAN_TOOL=velk-man -DVELK_MAN_DATE=YYYY-MM-DD -DVELK_MAN_TITLE="velk 1.0"
#         -DVELK_MAN_DATADIR=/usr/share -DVELK_MAN_SOURCES="a.in|b.in"
#         -DVELK_MAN_EXTRA_DIR=dir -DVELK_MAN_PAGES_DIR=dir -P man.cmake
# The build runs it for the build tree; the install step includes it with the
# same variables set, for the prefix that `cmake --install --prefix` names,
# so that the paths in the installed pages are where the files went.
string(REPLACE "|" ";" velk_man_sources "${VELK_MAN_SOURCES}")
set(VELK_DATADIR "${VELK_MAN_DATADIR}")
file(REMOVE_RECURSE "${VELK_MAN_EXTRA_DIR}" "${VELK_MAN_PAGES_DIR}")
file(MAKE_DIRECTORY "${VELK_MAN_EXTRA_DIR}" "${VELK_MAN_PAGES_DIR}")
set(velk_man_extra)
foreach(velk_man_source IN LISTS velk_man_sources)
  get_filename_component(velk_man_page "${velk_man_source}" NAME_WLE)
  configure_file("${velk_man_source}" "${VELK_MAN_EXTRA_DIR}/${velk_man_page}.man" @ONLY)
  list(APPEND velk_man_extra "${VELK_MAN_EXTRA_DIR}/${velk_man_page}.man")
endforeach()
execute_process(COMMAND "${VELK_MAN_TOOL}" "${VELK_MAN_PAGES_DIR}" "${VELK_MAN_DATE}"
                        "${VELK_MAN_TITLE}" ${velk_man_extra}
                COMMAND_ERROR_IS_FATAL ANY)
