# One place for the flags of every target of the project.
# -Wnull-dereference is left out: at -O2 it reports false positives inside libstdc++.
function(dornake_target_flags target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
    -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Woverloaded-virtual
    -Wimplicit-fallthrough)
  # GCC 12 at -O3 takes "text" + std::string for an overlapping copy (GCC bug 105651):
  # every such sum would be a warning.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
  if(DORNAKE_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

if(DORNAKE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()

# The fuzz build: every library with the fuzzer's coverage and the sanitizers, every
# program with the sanitizers' runtimes; the fuzz targets add libFuzzer itself.
if(DORNAKE_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# Hardened as Debian builds its packages (dpkg-buildflags with hardening=+all): checked
# libc calls (_FORTIFY_SOURCE), a stack protector, format-string checks, and programs
# that are position independent with their relocations read-only and bound at start
# (relro and BIND_NOW). _FORTIFY_SOURCE needs optimisation, and the sanitizers of the
# test and fuzz builds check those calls in their own way.
add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
if(NOT DORNAKE_SANITIZE AND NOT DORNAKE_FUZZ
   AND CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
  set(DORNAKE_FORTIFIED ON)
  add_compile_options(-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2)
else()
  set(DORNAKE_FORTIFIED OFF)
endif()
add_link_options(-Wl,-z,relro -Wl,-z,now)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
# The code is linked into programs, never into a shared library that another may override:
# position-independent code need not give up inlining for that (a load of eight long
# settings costs half as much again without this).
add_compile_options(-fno-semantic-interposition)
include(CheckPIESupported)
check_pie_supported()

# Each function and object in a section of its own, so that a program's link can leave
# out what nothing of it calls (dornake_program_runtime).
if(NOT DORNAKE_SANITIZE AND NOT DORNAKE_FUZZ)
  add_compile_options(-ffunction-sections -fdata-sections)
endif()

# dornake-setup, which users start: libstdc++ and libgcc linked into it, and only the parts
# of them and of the program that it calls. Loading and binding libstdc++.so on every
# start took more than half the time to the first frame; leaving out the rest of the
# library halves the pages and relocations the loader goes through. The C library stays
# shared (a wholly static program is no Debian package). The builds under the sanitizers
# keep the shared runtime their checks are built for.
# The functions the start runs are placed side by side (cmake/startup_order.txt, written by
# scripts/startup_order.py): spread over the program, their pages were a fault each. The
# order is gold's; where gold is missing the program is linked as before, in any order.
include(CheckLinkerFlag)
set(DORNAKE_STARTUP_ORDER ${CMAKE_CURRENT_LIST_DIR}/startup_order.txt)
check_linker_flag(CXX "-fuse-ld=gold;LINKER:--section-ordering-file=${DORNAKE_STARTUP_ORDER}"
                  DORNAKE_LINKER_ORDERS)
function(dornake_program_runtime target)
  if(NOT DORNAKE_SANITIZE AND NOT DORNAKE_FUZZ)
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc -Wl,--gc-sections)
    if(DORNAKE_LINKER_ORDERS)
      target_link_options(${target} PRIVATE -fuse-ld=gold
                          LINKER:--section-ordering-file=${DORNAKE_STARTUP_ORDER})
      set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${DORNAKE_STARTUP_ORDER})
    endif()
  endif()
endfunction()
