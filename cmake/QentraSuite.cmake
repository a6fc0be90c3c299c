# The delivered tool folder. Every deliverable lands in build/suite/ exactly
# where the installed suite keeps it, so tests run the programs from there.

set(QENTRA_SUITE_DIR "${PROJECT_BINARY_DIR}/suite" CACHE INTERNAL "")
set(QENTRA_TOOLCHAIN_BIN "H-x86_64-pc-linux-gnu/bin" CACHE INTERNAL "")
# The sample program of the sample chip, built by suite/ from the sample
# project's sources with the chip's linker script (target sample_counter_elf).
set(QENTRA_SAMPLE_PROGRAM "${PROJECT_BINARY_DIR}/suite-data/sample_counter_elf.elf" CACHE INTERNAL "")

set(QENTRA_SUITE_FOLDERS
  KiwanInc
  KiwanInc/itron
  KiwanLib
  KiwanLib32
  IDE_DB
  SIS_DB
  DEBUGGER
  Project
  Manuals
  ${QENTRA_TOOLCHAIN_BIN}
)
foreach(folder IN LISTS QENTRA_SUITE_FOLDERS)
  file(MAKE_DIRECTORY "${QENTRA_SUITE_DIR}/${folder}")
endforeach()

# qentra_suite_program(target [SUBDIR dir])
#   A deliverable program: its file carries the deliverable's name and lands
#   at the top of the tool folder, or in SUBDIR below it.
function(qentra_suite_program target)
  cmake_parse_arguments(ARG "" "SUBDIR" "" ${ARGN})
  set(dir "${QENTRA_SUITE_DIR}")
  if(ARG_SUBDIR)
    set(dir "${QENTRA_SUITE_DIR}/${ARG_SUBDIR}")
  endif()
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${dir}")
  set_property(GLOBAL APPEND PROPERTY QENTRA_DELIVERED ${target})
endfunction()

# qentra_toolchain_program(target)
#   A program of the tool chain stand-in, in H-x86_64-pc-linux-gnu/bin/.
function(qentra_toolchain_program target)
  qentra_suite_program(${target} SUBDIR "${QENTRA_TOOLCHAIN_BIN}")
endfunction()

# qentra_interface_library(target file_name)
#   A shared library loaded at run time by absolute path ("QntIfUSB.so").
function(qentra_interface_library target file_name)
  set_target_properties(${target} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY "${QENTRA_SUITE_DIR}"
    PREFIX "" OUTPUT_NAME "${file_name}" SUFFIX ".so")
  set_property(GLOBAL APPEND PROPERTY QENTRA_DELIVERED ${target})
endfunction()

# qentra_suite_data(DEST subdir FILES files...)
#   Installation data we author, copied into the tool folder at build time.
function(qentra_suite_data)
  cmake_parse_arguments(ARG "" "DEST" "FILES" ${ARGN})
  foreach(f IN LISTS ARG_FILES)
    get_filename_component(name "${f}" NAME)
    configure_file("${f}" "${QENTRA_SUITE_DIR}/${ARG_DEST}/${name}" COPYONLY)
  endforeach()
endfunction()

# `cmake --install build --prefix P` lays the tool folder out under P as it
# stands in build/suite/: the same files, links and modes (the programs find
# each other and their data by their places in the tree, so nothing is
# rearranged or relinked on the way). Settings files that runs of the
# programs left beside them (*.ini) are not part of it.
install(DIRECTORY "${QENTRA_SUITE_DIR}/" DESTINATION "." USE_SOURCE_PERMISSIONS
  PATTERN "*.ini" EXCLUDE PATTERN "*.INI" EXCLUDE)
