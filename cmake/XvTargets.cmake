# One line per program and per test:
#
#   xv_add_program(keyindex main.cpp LIBS keyindex_core INSTALL cli)
#   xv_add_test(keyindex_tests key_trie_test.cpp ... LIBS keyindex_core PROGRAMS keyindex)
#
# Both build with the project's warnings (Warnings.cmake); programs land in
# ${CMAKE_BINARY_DIR}/bin, where the tests find them.

# xv_add_program(name sources... [LIBS libs...] [DEFINES definitions...]
#                [INSTALL component])
# An executable; INSTALL puts it in the bin folder of that package component
# (cli or desktop); without it the program is not installed (probes, tools).
function(xv_add_program name)
  cmake_parse_arguments(ARG "" "INSTALL" "LIBS;DEFINES" ${ARGN})
  add_executable(${name} ${ARG_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  target_compile_definitions(${name} PRIVATE ${ARG_DEFINES})
  xv_target_warnings(${name})
  if(ARG_INSTALL)
    install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${ARG_INSTALL})
  endif()
endfunction()

# xv_add_test(name sources... [LIBS libs...] [PROGRAMS programs...]
#             [DEFINES definitions...] [ENV VAR=value...] [LABELS labels...]
#             [THREADS] [QT] [XVFB] [TIMEOUT seconds])
# xv_add_test(name COMMAND command args... [ENV ...] [LABELS ...] [XVFB] [TIMEOUT seconds])
#
# The first form builds a test executable: GoogleTest by default, each of its
# tests a CTest test of its own; QT: a Qt Test program (its own main), one
# CTest test named NAME, on the offscreen platform. The second form runs a
# command (a script) as one CTest test NAME. Either way:
#   PROGRAMS  the project's programs the tests run: built first, found by the
#             tests through XV_BIN_DIR (common/testing/test_support.h);
#   THREADS   the tests start threads (directly or in the programs they run):
#             the tsan preset builds and runs those (label "threads");
#   XVFB      run on an X display of its own (common/testing/with_xvfb.sh),
#             one such test at a time; skipped (exit 77) without Xvfb.
# A test that exits 77 is reported as skipped; TIMEOUT (not for GoogleTest
# executables) defaults to 120 seconds.
# Nothing is added when XV_BUILD_TESTS is off.
function(xv_add_test name)
  if(NOT XV_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "THREADS;QT;XVFB" "TIMEOUT" "LIBS;PROGRAMS;DEFINES;ENV;LABELS;COMMAND"
                        ${ARGN})
  set(labels ${ARG_LABELS})
  if(ARG_THREADS)
    list(APPEND labels threads)
  endif()
  set(env "XV_BIN_DIR=${CMAKE_BINARY_DIR}/bin" ${ARG_ENV})

  if(ARG_COMMAND)
    set(command ${ARG_COMMAND})
  else()
    add_executable(${name} ${ARG_UNPARSED_ARGUMENTS})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} xv_test_code)
    target_compile_definitions(${name} PRIVATE ${ARG_DEFINES})
    xv_target_warnings(${name})
    if(ARG_PROGRAMS)
      add_dependencies(${name} ${ARG_PROGRAMS})
    endif()
    set(command $<TARGET_FILE:${name}>)
  endif()

  if(NOT ARG_COMMAND AND NOT ARG_QT)
    target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main)
    target_precompile_headers(${name} REUSE_FROM xv_test_headers)
    # Test files are batched four at a time: they are larger than the
    # libraries' files, and two cores get more batches to share.
    set_target_properties(${name} PROPERTIES UNITY_BUILD_BATCH_SIZE 4)
    gtest_discover_tests(${name}
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      PROPERTIES ENVIRONMENT "${env}" LABELS "${labels}"
      DISCOVERY_TIMEOUT 60)
    return()
  endif()

  if(ARG_QT)
    # One file each: nothing to batch, and from a batch file GCC warns
    # (-Wsubobject-linkage) about the file's anonymous types in its test class.
    set_target_properties(${name} PROPERTIES AUTOMOC ON UNITY_BUILD OFF)
    target_link_libraries(${name} PRIVATE Qt6::Test)
  endif()
  if(ARG_XVFB)
    set(command ${XV_WITH_XVFB} ${command})
  elseif(ARG_QT)
    list(APPEND env QT_QPA_PLATFORM=offscreen)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  add_test(NAME ${name} COMMAND ${command})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" LABELS "${labels}"
    TIMEOUT ${ARG_TIMEOUT} SKIP_RETURN_CODE 77)
  # The tests that start an X server take turns: each server is safe from
  # the others (with_xvfb.sh), but two windows starting at once compete for
  # the cores.
  if(ARG_XVFB)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK xvfb)
  endif()
endfunction()
