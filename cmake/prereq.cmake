# What the optional tests need, decided when the build is configured, so that
# a test that cannot run says why in its name, which ctest's summary shows:
#
#   The following tests did not run:
#     12 - shells.zsh.terminal: SKIP: needs tmux (Debian: apt-get install tmux; Arch: pacman -S tmux) (Skipped)
#
# Install what a reason names and configure again. Where every prerequisite
# is there, the test runs under its plain name; a driver that still finds
# something missing when it runs exits 77 with a reason in the same form.
#
# Strict mode (VELK_REQUIRE_PREREQS=ON): a missing prerequisite, and a
# driver's exit 77, fail the test. Left empty, CI=true in the environment when
# configuring turns it on; ON or OFF given on the command line always wins, so
# that a packager's build service, which sets CI=true, can still skip the
# tests that its check dependencies do not cover.

set(VELK_REQUIRE_PREREQS "" CACHE STRING
    "Fail, not skip, the tests whose prerequisites are missing (ON, OFF, or empty: ON where CI=true)")
if(VELK_REQUIRE_PREREQS STREQUAL "")
  if("$ENV{CI}" STREQUAL "true")
    set(VELK_STRICT_PREREQS ON)
  else()
    set(VELK_STRICT_PREREQS OFF)
  endif()
elseif(VELK_REQUIRE_PREREQS)
  set(VELK_STRICT_PREREQS ON)
else()
  set(VELK_STRICT_PREREQS OFF)
endif()

# velk_prereq(ID FOUND_VAR DEBIAN_PACKAGES ARCH_PACKAGES): records how to get
# prerequisite ID, and whether it is there. Package lists are
# space-separated; an entry that is not a package (root, a tool outside the
# repositories) starts with "!" and is said as it is.
function(velk_prereq id found debian arch)
  set_property(GLOBAL PROPERTY VELK_PREREQ_${id}_FOUND ${found})
  set_property(GLOBAL PROPERTY VELK_PREREQ_${id}_DEBIAN "${debian}")
  set_property(GLOBAL PROPERTY VELK_PREREQ_${id}_ARCH "${arch}")
endfunction()

function(_velk_program id)
  string(MAKE_C_IDENTIFIER "VELK_PROGRAM_${id}" var)
  find_program(${var} ${id})
  if(${var})
    set(found ON PARENT_SCOPE)
  else()
    set(found OFF PARENT_SCOPE)
  endif()
endfunction()

# Programs that both distributions ship under their own name.
foreach(tool bash zsh fish tmux shellcheck git)
  _velk_program(${tool})
  velk_prereq(${tool} ${found} ${tool} ${tool})
endforeach()

# Arch's mandoc and man-db conflict (both are man): one takes the other's place.
_velk_program(mandoc)
velk_prereq(mandoc ${found} mandoc "!pacman -S mandoc in place of man-db")

_velk_program(groff)
velk_prereq(groff ${found} groff-base groff)
_velk_program(man)
velk_prereq(man ${found} man-db man-db)

if(EXISTS /usr/share/bash-completion/bash_completion)
  velk_prereq(bash-completion ON bash-completion bash-completion)
else()
  velk_prereq(bash-completion OFF bash-completion bash-completion)
endif()

# PowerShell: where .ci/run puts it, or on PATH. Arch has it in the AUR only.
find_program(VELK_PWSH pwsh HINTS $ENV{HOME}/.dotnet/tools)
if(VELK_PWSH)
  velk_prereq(pwsh ON "" "")
else()
  velk_prereq(pwsh OFF "!dotnet tool install --global PowerShell" "!the AUR package powershell-bin")
endif()

# Building, installing and inspecting Arch packages and the binary (the
# package, end-to-end and elf tests): program, Debian package, Arch package.
set(velk_tools
    makepkg makepkg pacman
    pacman pacman-package-manager pacman
    repo-add pacman-package-manager pacman
    fakeroot fakeroot fakeroot
    bsdtar libarchive-tools libarchive
    sudo sudo sudo
    unshare util-linux util-linux
    setpriv util-linux util-linux
    mount mount util-linux
    useradd passwd shadow
    taskset util-linux util-linux
    readelf binutils binutils
    nm binutils binutils)
while(velk_tools)
  list(POP_FRONT velk_tools tool debian arch)
  _velk_program(${tool})
  velk_prereq(${tool} ${found} ${debian} ${arch})
endwhile()

# The end-to-end test runs as root, in namespaces of its own.
execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
if(uid STREQUAL "0")
  velk_prereq(root ON "" "")
  execute_process(COMMAND unshare --mount --propagation private --pid --fork --kill-child
                          --mount-proc --ipc --net true
                  RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
  if(status EQUAL 0)
    velk_prereq(namespaces ON "" "")
  else()
    velk_prereq(namespaces OFF "!a machine that allows mount, pid and network namespaces"
                "!a machine that allows mount, pid and network namespaces")
  endif()
else()
  velk_prereq(root OFF "!running the tests as root" "!running the tests as root")
  velk_prereq(namespaces ON "" "")
endif()

# Sets `reason` to "needs A, B (Debian: apt-get install ...; Arch: pacman -S
# ...)" for the missing ones among the prerequisites, or "" when none is.
function(velk_missing reason)
  set(missing)
  set(debian)
  set(arch)
  foreach(id ${ARGN})
    get_property(known GLOBAL PROPERTY VELK_PREREQ_${id}_FOUND SET)
    if(NOT known)
      message(FATAL_ERROR "unknown test prerequisite ${id}")
    endif()
    get_property(found GLOBAL PROPERTY VELK_PREREQ_${id}_FOUND)
    if(NOT found)
      list(APPEND missing ${id})
      get_property(d GLOBAL PROPERTY VELK_PREREQ_${id}_DEBIAN)
      get_property(a GLOBAL PROPERTY VELK_PREREQ_${id}_ARCH)
      list(APPEND debian "${d}")
      list(APPEND arch "${a}")
    endif()
  endforeach()
  if(NOT missing)
    set(${reason} "" PARENT_SCOPE)
    return()
  endif()
  set(how)
  foreach(distro Debian Arch)
    if(distro STREQUAL "Debian")
      set(entries ${debian})
      set(command "apt-get install")
    else()
      set(entries ${arch})
      set(command "pacman -S")
    endif()
    set(packages)
    set(others)
    foreach(entry IN LISTS entries)
      if(entry MATCHES "^!(.*)")
        list(APPEND others "${CMAKE_MATCH_1}")
      else()
        string(REPLACE " " ";" words "${entry}")
        list(APPEND packages ${words})
      endif()
    endforeach()
    list(REMOVE_DUPLICATES packages)
    list(REMOVE_DUPLICATES others)
    set(parts)
    if(packages)
      list(JOIN packages " " words)
      list(APPEND parts "${command} ${words}")
    endif()
    list(APPEND parts ${others})
    list(JOIN parts ", " text)
    list(APPEND how "${distro}: ${text}")
  endforeach()
  list(JOIN missing ", " names)
  list(JOIN how "; " how)
  set(${reason} "needs ${names} (${how})" PARENT_SCOPE)
endfunction()

# velk_add_test(NAME name NEEDS id... COMMAND command... [LABELS l...]
#               [TIMEOUT seconds])
# Adds the test where its prerequisites are there (a driver's exit 77 is a
# skip), and otherwise a stand-in that skips, or in strict mode fails, with
# the reason; outside strict mode the reason is part of its name.
function(velk_add_test)
  cmake_parse_arguments(PARSE_ARGV 0 T "" "NAME;TIMEOUT" "NEEDS;COMMAND;LABELS")
  velk_missing(reason ${T_NEEDS})
  set(name ${T_NAME})
  if(reason STREQUAL "")
    add_test(NAME ${name} COMMAND ${T_COMMAND})
  elseif(VELK_STRICT_PREREQS)
    add_test(NAME ${name} COMMAND sh -c "printf 'FAIL: %s\\n' \"$1\"; exit 1" sh "${reason}")
  else()
    set(name "${T_NAME}: SKIP: ${reason}")
    add_test(NAME "${name}" COMMAND sh -c "printf 'SKIP: %s\\n' \"$1\"; exit 77" sh "${reason}")
    message(STATUS "${T_NAME}: SKIP: ${reason}")
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  set_tests_properties("${name}" PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "${T_LABELS}")
  if(NOT VELK_STRICT_PREREQS)
    set_tests_properties("${name}" PROPERTIES SKIP_RETURN_CODE 77)
  endif()
endfunction()
