# Test programs and debug fixtures made at build time; nothing binary is
# checked in. A component's CMakeLists.txt does include(QentraFixtures) and
# calls:
#
# qentra_standin_program(name SOURCES a.S b.S... [SCRIPT x.ld] [INPUTS objs...]
#                        [DEFINES ...] [INCLUDES dirs...] [MAP])
#   Assembles and links the sources with the tool chain stand-in into
#   ${CMAKE_CURRENT_BINARY_DIR}/<name>.elf (and <name>.map with MAP); target
#   <name> builds it. INPUTS are further link inputs (.opt objects, scripts).
#   A source can write the chip block itself: with INCLUDES
#   ${QENTRA_FIXTURE_SOURCE_DIR}, '#include "chip_info.inc"' and
#   QENTRA_CHIP_INFO(<chip>) put it at 0x7F00.
#
# qentra_gcc_dwarf_fixture(name SOURCES x.c... [DWARF 2|3] [FLAGS ...])
#   Compiles header-free C with the host gcc -m32 (-gdwarf-2, or -gdwarf-3
#   -gstrict-dwarf; add -gstrict-dwarf to FLAGS for a DWARF 2 C unit), links
#   it with ld -m elf_i386 -N at Qentra-like addresses and patches e_machine
#   to the Qentra core's, giving ${CMAKE_CURRENT_BINARY_DIR}/<name>.elf;
#   target <name> builds it. QENTRA_GCC_FIXTURES is OFF when the host has no
#   32-bit gcc, and the function then makes nothing.

set(QENTRA_FIXTURE_SOURCE_DIR "${PROJECT_SOURCE_DIR}/toolchain/fixtures")

if(NOT DEFINED QENTRA_GCC_FIXTURES)
  find_program(QENTRA_HOST_GCC gcc)
  find_program(QENTRA_HOST_LD ld)
  set(_ok OFF)
  if(QENTRA_HOST_GCC AND QENTRA_HOST_LD)
    execute_process(
      COMMAND ${QENTRA_HOST_GCC} -m32 -ffreestanding -c -x c -o /dev/null -
      INPUT_FILE /dev/null RESULT_VARIABLE _rc OUTPUT_QUIET ERROR_QUIET)
    if(_rc EQUAL 0)
      set(_ok ON)
    endif()
  endif()
  set(QENTRA_GCC_FIXTURES ${_ok} CACHE BOOL "Build debug fixtures with the host gcc -m32")
  if(NOT QENTRA_GCC_FIXTURES)
    message(WARNING "gcc -m32 is not usable (install gcc-multilib): DWARF fixtures are skipped")
  endif()
endif()

# The sample program with `count` data symbols added (of no size, so that
# they fit the sample chip's RAM): the stand-in program `name`.
function(qentra_many_symbols_program name count)
  # Written when it is built: a loop of this size would slow every configure.
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${name}_symbols.S)
  add_custom_command(
    OUTPUT ${source}
    COMMAND ${CMAKE_COMMAND} -DCOUNT=${count} -DOUT=${source} -P ${PROJECT_SOURCE_DIR}/cmake/many_symbols.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/cmake/many_symbols.cmake
    COMMENT "Writing ${count} data symbols for ${name}"
    VERBATIM)
  set(sample ${PROJECT_SOURCE_DIR}/suite/Project/Sample)
  qentra_standin_program(${name}
    SOURCES ${sample}/counter.S ${sample}/count_step.S ${sample}/boot.S ${sample}/timers.S
            ${sample}/vars.S ${source}
    SCRIPT ${PROJECT_SOURCE_DIR}/suite/KiwanLib/TQ71F000.ldr INCLUDES ${QENTRA_SUITE_DIR}/KiwanInc)
endfunction()

function(qentra_standin_program name)
  cmake_parse_arguments(ARG "MAP" "SCRIPT" "SOURCES;INPUTS;DEFINES;INCLUDES" ${ARGN})
  set(gcc "$<TARGET_FILE:qentra-elf-gcc>")
  set(dir "${CMAKE_CURRENT_BINARY_DIR}/${name}.objs")
  set(objects)
  set(flags)
  foreach(d IN LISTS ARG_DEFINES)
    list(APPEND flags "-D${d}")
  endforeach()
  foreach(i IN LISTS ARG_INCLUDES)
    list(APPEND flags "-I${i}")
  endforeach()
  foreach(src IN LISTS ARG_SOURCES)
    get_filename_component(abs "${src}" ABSOLUTE)
    get_filename_component(base "${src}" NAME_WE)
    get_filename_component(folder "${abs}" DIRECTORY)
    set(obj "${dir}/${base}.o")
    add_custom_command(
      OUTPUT "${obj}"
      COMMAND ${CMAKE_COMMAND} -E make_directory "${dir}"
      COMMAND ${gcc} -c -g "-I${folder}" ${flags} -xassembler-with-cpp "${abs}" -o "${obj}"
      DEPENDS "${abs}" qentra-elf-gcc
      IMPLICIT_DEPENDS C "${abs}"
      COMMENT "Assembling ${name}: ${base}"
      VERBATIM)
    list(APPEND objects "${obj}")
  endforeach()
  set(link_flags)
  set(deps)
  if(ARG_SCRIPT)
    get_filename_component(script "${ARG_SCRIPT}" ABSOLUTE)
    list(APPEND link_flags "-T${script}")
    list(APPEND deps "${script}")
  endif()
  set(outputs "${CMAKE_CURRENT_BINARY_DIR}/${name}.elf")
  if(ARG_MAP)
    list(APPEND link_flags "-Wl,-Map=${CMAKE_CURRENT_BINARY_DIR}/${name}.map,--cref")
    list(APPEND outputs "${CMAKE_CURRENT_BINARY_DIR}/${name}.map")
  endif()
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND ${gcc} -nostartfiles ${objects} ${ARG_INPUTS} ${link_flags}
            -o "${CMAKE_CURRENT_BINARY_DIR}/${name}.elf"
    DEPENDS ${objects} ${ARG_INPUTS} ${deps} qentra-elf-gcc
    COMMENT "Linking ${name}.elf with the tool chain stand-in"
    VERBATIM)
  add_custom_target(${name} DEPENDS ${outputs})
endfunction()

function(qentra_gcc_dwarf_fixture name)
  if(NOT QENTRA_GCC_FIXTURES)
    return()
  endif()
  cmake_parse_arguments(ARG "" "DWARF" "SOURCES;FLAGS" ${ARGN})
  if(NOT ARG_DWARF)
    set(ARG_DWARF 3)
  endif()
  if(ARG_DWARF STREQUAL "2")
    set(dwarf -gdwarf-2)
  else()
    set(dwarf -gdwarf-3 -gstrict-dwarf)
  endif()
  set(dir "${CMAKE_CURRENT_BINARY_DIR}/${name}.objs")
  set(cflags -m32 -ffreestanding -fno-pic -fno-asynchronous-unwind-tables
             -fno-stack-protector -fno-builtin -nostdinc ${dwarf} ${ARG_FLAGS})
  set(objects)
  foreach(src IN LISTS ARG_SOURCES ITEMS "${QENTRA_FIXTURE_SOURCE_DIR}/chip_info.c")
    get_filename_component(abs "${src}" ABSOLUTE)
    get_filename_component(base "${src}" NAME_WE)
    set(obj "${dir}/${base}.o")
    add_custom_command(
      OUTPUT "${obj}"
      COMMAND ${CMAKE_COMMAND} -E make_directory "${dir}"
      COMMAND ${QENTRA_HOST_GCC} ${cflags} -c "${abs}" -o "${obj}"
      DEPENDS "${abs}"
      COMMENT "Compiling debug fixture ${name}: ${base}"
      VERBATIM)
    list(APPEND objects "${obj}")
  endforeach()
  set(host_elf "${dir}/${name}.host.elf")
  set(out "${CMAKE_CURRENT_BINARY_DIR}/${name}.elf")
  add_custom_command(
    OUTPUT "${out}"
    COMMAND ${QENTRA_HOST_LD} -m elf_i386 -N --no-warn-rwx-segments -T "${QENTRA_FIXTURE_SOURCE_DIR}/fixture.ld"
            ${objects} -o "${host_elf}"
    COMMAND $<TARGET_FILE:qentra_patch_elf_machine> "${host_elf}" "${out}"
    DEPENDS ${objects} "${QENTRA_FIXTURE_SOURCE_DIR}/fixture.ld" qentra_patch_elf_machine
    COMMENT "Linking debug fixture ${name}.elf"
    VERBATIM)
  add_custom_target(${name} DEPENDS "${out}")
endfunction()
