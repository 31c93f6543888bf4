cmake_minimum_required(VERSION 3.25)
# Checks the include rules of the layers, main -> cmd -> {cli, sys} -> base,
# and that no module (x.hpp with x.cpp) of any layer is part of an include
# cycle. Run as
#   cmake -DSOURCE_DIR=<repo>/src [-DINCLUDE_DIRS=<dir>;...] -P layers.cmake
# Every file below SOURCE_DIR is read, subfolders included; its layer is the
# first folder of its path there (main.cpp, at the top, is the layer main).
# An include is resolved as the compiler resolves it: one in quotes against
# the folder of the file that writes it, then against each include folder
# (SOURCE_DIR unless INCLUDE_DIRS says otherwise); one in angle brackets
# against the include folders only, so that <sys/x.hpp> is velk's own where
# it names a file of the tree and a system header where it does not. Prints every offending
# line and fails when there is one.
get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)
if(NOT DEFINED INCLUDE_DIRS)
  set(INCLUDE_DIRS "${SOURCE_DIR}")
endif()
set(allowed_main "main;cmd;cli;sys;base")
set(allowed_cmd "cmd;cli;sys;base")
set(allowed_cli "cli;base")
set(allowed_sys "sys;base")
set(allowed_base "base")
set(failures "")

# The layer and the module of `path`, a file below SOURCE_DIR: sets
# `<prefix>_layer` ("" for a file outside SOURCE_DIR) and `<prefix>_module`
# (its path there without the extension).
function(place path prefix)
  file(RELATIVE_PATH relative "${SOURCE_DIR}" "${path}")
  if(relative MATCHES "^\\.\\./" OR IS_ABSOLUTE "${relative}")
    set(${prefix}_layer "" PARENT_SCOPE)
    set(${prefix}_module "" PARENT_SCOPE)
    return()
  endif()
  string(REGEX REPLACE "\\.[^./]*$" "" module "${relative}")
  if(relative MATCHES "/")
    string(REGEX REPLACE "/.*" "" layer "${relative}")
  else()
    set(layer main)
  endif()
  set(${prefix}_layer "${layer}" PARENT_SCOPE)
  set(${prefix}_module "${module}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE files "${SOURCE_DIR}/*.cpp" "${SOURCE_DIR}/*.hpp")
set(modules "")
foreach(file ${files})
  place("${file}" from)
  if(NOT DEFINED allowed_${from_layer})
    list(APPEND failures "${file}: not in a known layer (${from_layer})")
    continue()
  endif()
  list(APPEND modules "${from_module}")
  get_filename_component(folder "${file}" DIRECTORY)
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line ${lines})
    # Quotes are searched for against the folder of the file first, then the
    # include folders; angle brackets against the include folders only. Either
    # form that names a file of the tree is an include of it.
    set(written "")
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\"")
      set(written "${CMAKE_MATCH_1}")
      set(search "${folder}" ${INCLUDE_DIRS})
    elseif(line MATCHES "^[ \t]*#[ \t]*include[ \t]*<([^>]*)>")
      set(written "${CMAKE_MATCH_1}")
      set(search ${INCLUDE_DIRS})
    else()
      continue()
    endif()
    set(resolved "")
    foreach(dir ${search})
      get_filename_component(candidate "${written}" ABSOLUTE BASE_DIR "${dir}")
      if(EXISTS "${candidate}" AND NOT IS_DIRECTORY "${candidate}")
        set(resolved "${candidate}")
        break()
      endif()
    endforeach()
    if(NOT resolved AND line MATCHES "^[ \t]*#[ \t]*include[ \t]*<")
      # A header of the system. The framework and the leaf use the C++
      # standard library only; its headers have neither a ".h" suffix nor a
      # directory.
      if((from_layer STREQUAL "cli" OR from_layer STREQUAL "base") AND written MATCHES "[./]")
        list(APPEND failures "${file}: ${line}")
      endif()
      continue()
    endif()
    if(NOT resolved)
      list(APPEND failures "${file}: ${line}: no such file")
      continue()
    endif()
    place("${resolved}" to)
    if(NOT to_layer)
      list(APPEND failures "${file}: ${line}: outside the layers")
    elseif(NOT to_layer IN_LIST allowed_${from_layer})
      list(APPEND failures "${file}: ${line}: ${from_layer} may not use ${to_layer}")
    elseif(NOT to_module STREQUAL from_module)
      list(APPEND uses_${from_module} "${to_module}")
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES modules)

# Sets `found` when `start` is reachable from `module` without passing
# through a module in `seen` twice.
function(reaches module start seen)
  foreach(next IN LISTS uses_${module})
    if(next STREQUAL start)
      set(found TRUE PARENT_SCOPE)
      return()
    endif()
    if(NOT next IN_LIST seen)
      list(APPEND seen ${next})
      reaches(${next} ${start} "${seen}")
      if(found)
        set(found TRUE PARENT_SCOPE)
        return()
      endif()
    endif()
  endforeach()
endfunction()
foreach(module ${modules})
  set(found FALSE)
  reaches(${module} ${module} "${module}")
  if(found)
    list(APPEND failures "${module} is part of an include cycle")
  endif()
endforeach()

if(failures)
  # One unwrapped line per failure, for people and for the tests of this check.
  foreach(failure ${failures})
    message(NOTICE "${failure}")
  endforeach()
  message(FATAL_ERROR "broken include rules")
endif()
