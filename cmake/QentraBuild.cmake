# Compiler settings shared by every target of the suite.

add_library(qentra_options INTERFACE)
target_compile_options(qentra_options INTERFACE -Wall -Wextra)
if(QENTRA_WERROR)
  target_compile_options(qentra_options INTERFACE -Werror)
endif()
# Headers are included by their component path: "platform/ini.h".
target_include_directories(qentra_options INTERFACE "${PROJECT_SOURCE_DIR}")

if(QENTRA_SANITIZE)
  target_compile_options(qentra_options INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(qentra_options INTERFACE -fsanitize=address,undefined)
endif()

if(QENTRA_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "QENTRA_FUZZ needs clang (configure with CXX=clang++)")
  endif()
  # Instrument every library so the fuzzers see coverage inside them.
  target_compile_options(qentra_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined)
  target_link_options(qentra_options INTERFACE -fsanitize=address,undefined)
endif()

# qentra_library(name SOURCES... [DEPS libs... [PRIVATE libs...]])
#   A static library of one component's logic. Its headers include by the
#   root path (qentra_options), so a consumer compiles against any of them;
#   the libraries after PRIVATE are those only its .cpp files include, and
#   their usage requirements stay with it.
function(qentra_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC qentra_options ${ARG_DEPS})
endfunction()

# qentra_write_library_table(file [ARCHIVES archives_file])
#   Writes every library target of the build, with its folder, its sources
#   and its public and private links, for check_layers.cmake: one line a
#   fact, "<what> <library> <items...>", paths from the source root. With
#   ARCHIVES, also the built file of each static library, one line
#   "archive <library> <file>", written when the build is generated.
function(qentra_write_library_table file)
  cmake_parse_arguments(ARG "" "ARCHIVES" "" ${ARGN})
  set(lines "")
  set(archives "")
  set(folders "${PROJECT_SOURCE_DIR}")
  while(folders)
    list(POP_FRONT folders folder)
    get_property(subfolders DIRECTORY "${folder}" PROPERTY SUBDIRECTORIES)
    list(APPEND folders ${subfolders})
    get_property(targets DIRECTORY "${folder}" PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(NOT type MATCHES "^(STATIC|SHARED|OBJECT|INTERFACE)_LIBRARY$")
        continue()
      endif()
      file(RELATIVE_PATH dir "${PROJECT_SOURCE_DIR}" "${folder}")
      set(sources "")
      get_target_property(listed ${target} SOURCES)
      foreach(source IN LISTS listed)
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${folder}" NORMALIZE)
        cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${source}" inside)
        if(inside)
          file(RELATIVE_PATH source "${PROJECT_SOURCE_DIR}" "${source}")
          list(APPEND sources "${source}")
        endif()
      endforeach()
      # A private link shows in the interface as $<LINK_ONLY:...>.
      set(public "")
      get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
      foreach(item IN LISTS interface)
        if(item AND NOT item MATCHES "^\\$<LINK_ONLY:" AND NOT item STREQUAL "qentra_options")
          list(APPEND public "${item}")
        endif()
      endforeach()
      set(private "")
      if(NOT type STREQUAL "INTERFACE_LIBRARY")
        get_target_property(linked ${target} LINK_LIBRARIES)
        foreach(item IN LISTS linked)
          if(item AND NOT item IN_LIST public AND NOT item STREQUAL "qentra_options")
            list(APPEND private "${item}")
          endif()
        endforeach()
      endif()
      list(JOIN sources " " sources)
      list(JOIN public " " public)
      list(JOIN private " " private)
      string(APPEND lines "library ${target} ${dir}\nsources ${target} ${sources}\n"
                          "public ${target} ${public}\nprivate ${target} ${private}\n")
      if(type STREQUAL "STATIC_LIBRARY")
        string(APPEND archives "archive ${target} $<TARGET_FILE:${target}>\n")
      endif()
    endforeach()
  endwhile()
  file(WRITE "${file}" "${lines}")
  if(ARG_ARCHIVES)
    file(GENERATE OUTPUT "${ARG_ARCHIVES}" CONTENT "${archives}")
  endif()
endfunction()

# qentra_test(name SOURCES... DEPS libs...)
#   A GoogleTest executable beside the code it tests, registered with CTest.
function(qentra_test name)
  if(NOT QENTRA_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE qentra_options ${ARG_DEPS} GTest::gtest GTest::gtest_main)
  # Tests on a display are the slowest: a high cost lets ctest start them
  # first, so no long one is left to run alone at the end. Each keeps two
  # processes busy (the display server and the program), and counts as two
  # of ctest's slots, so they never crowd each other off the cores.
  set(cost 1)
  set(processors 1)
  # The component's folder is the label ("platform", "debugger/target/sim"),
  # so `ctest -L` picks one component's tests.
  file(RELATIVE_PATH label "${PROJECT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
  string(REGEX REPLACE "/tests$" "" label "${label}")
  if("qentra_testing_gui" IN_LIST ARG_DEPS)
    set(cost 100)
    set(processors 2)
  endif()
  gtest_discover_tests(${name}
    # One variable only: a list here would be split into property names.
    # Tests that need the source tree get it as a compile definition.
    PROPERTIES ENVIRONMENT "QENTRA_SUITE_DIR=${QENTRA_SUITE_DIR}" COST ${cost} PROCESSORS ${processors} LABELS "${label}"
    DISCOVERY_TIMEOUT 60)
endfunction()

# Adds every subfolder of the current folder that has a CMakeLists.txt, in
# name order, so parts built in parallel never edit a shared list.
macro(qentra_add_subfolders)
  file(GLOB _qentra_parts CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
       ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  list(SORT _qentra_parts)
  foreach(_qentra_part_file IN LISTS _qentra_parts)
    get_filename_component(_qentra_part ${_qentra_part_file} DIRECTORY)
    add_subdirectory(${_qentra_part})
  endforeach()
endmacro()

# qentra_umockdev_test(name SOURCES... DEPS libs...)
#   A qentra_test that runs under umockdev's preload library, for tests that
#   reach software adapters through emulated usbfs. Nothing is made without
#   umockdev or its wrapper; callers test if(TARGET name).
function(qentra_umockdev_test name)
  find_program(UMOCKDEV_WRAPPER umockdev-wrapper)
  find_package(PkgConfig QUIET)
  if(PkgConfig_FOUND)
    pkg_check_modules(QENTRA_UMOCKDEV QUIET umockdev-1.0)
  endif()
  if(NOT QENTRA_TESTS OR NOT QENTRA_UMOCKDEV_FOUND OR NOT UMOCKDEV_WRAPPER)
    return()
  endif()
  # The preload library comes before the sanitizer runtime, which must then
  # not insist on coming first.
  if(QENTRA_SANITIZE)
    set(CMAKE_CROSSCOMPILING_EMULATOR env ASAN_OPTIONS=verify_asan_link_order=0 "${UMOCKDEV_WRAPPER}")
  else()
    set(CMAKE_CROSSCOMPILING_EMULATOR "${UMOCKDEV_WRAPPER}")
  endif()
  qentra_test(${name} ${ARGN})
endfunction()
