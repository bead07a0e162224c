# GoogleTest from Debian's googletest source package, built with the cross toolchain.
set(GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH "googletest sources")
set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(${GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
# googletest carries its own warnings; keep the project's flags off it.
foreach(t gtest gtest_main)
  if(TARGET ${t})
    target_compile_options(${t} PRIVATE -w)
  endif()
endforeach()

# Seconds a test program may take; machines that emulate 32-bit code run far slower. The value
# given at configure time is kept in the cache, so that a re-run of CMake started by the build
# (without the scripts' environment) keeps it.
if(DEFINED ENV{SORAHANE_TEST_TIMEOUT})
  set(SORAHANE_TEST_TIMEOUT $ENV{SORAHANE_TEST_TIMEOUT} CACHE STRING "Seconds a test program may take" FORCE)
elseif(NOT DEFINED CACHE{SORAHANE_TEST_TIMEOUT})
  # Natively the longest entry, game_tests_programs, took 147 s beside two others on a loaded
  # eight-core machine: a limit of three times that and some.
  set(SORAHANE_TEST_TIMEOUT 600 CACHE STRING "Seconds a test program may take")
endif()

# sorahane_test_timeout(test seconds): the entry's time limit, also handed to the entry as
# SORAHANE_ENTRY_LIMIT, so that its runner (under the emulation, scripts/env.sh) only runs a program
# again after a death while the time left can hold another try. An entry whose work needs more than
# the usual limit natively names that; none gets less than the usual limit, which under the
# emulation is the longer one.
function(sorahane_test_timeout test seconds)
  if(seconds LESS SORAHANE_TEST_TIMEOUT)
    set(seconds ${SORAHANE_TEST_TIMEOUT})
  endif()
  set_tests_properties(${test} PROPERTIES TIMEOUT ${seconds} ENVIRONMENT SORAHANE_ENTRY_LIMIT=${seconds})
endfunction()

# The test programs' sources: the system headers most of them read come precompiled, once, with
# the support library (parsing them was most of the build's time), no debug information is
# written for them unless SORAHANE_TEST_DEBUG_INFO is on (it doubled their compile time), and
# they are optimised at -O1 rather than the build type's -O2 (GoogleTest's assertions made -O2
# take about 40 % more of their compile time, for test code that runs in far less time than the
# program under test). The product's own libraries keep their debug information and -O2.
# And they compile as a unity build: each compiler run takes a batch of a program's sources as one
# file, so that the project's headers and the templates they instantiate are read and built once
# a batch instead of once a source (they were most of what was left). Batches of 16 built the
# whole clean tree on two cores in 466 s where batches of 8 took 574 s (both under load), and
# still give some forty runs, enough for eight cores. An anonymous namespace is one for the whole
# batch, so a source keeps its own helpers, types and tests in an anonymous namespace inside
# `namespace SORAHANE_TEST_FILE`: in the batch the macro names a namespace of that source alone
# (UNITY_BUILD_UNIQUE_ID), compiled alone it is empty and that namespace is an anonymous one too. A source that must be compiled alone
# says why where it is set SKIP_UNITY_BUILD_INCLUSION. SORAHANE_TEST_UNITY_BATCH=0 puts all of a
# program's sources in one run, which shows every clash of names at once.
option(SORAHANE_TEST_DEBUG_INFO "Debug information in the test programs' own objects" OFF)
option(SORAHANE_TEST_UNITY_BUILD "Compile the test programs' sources in batches, several a compiler run" ON)
set(SORAHANE_TEST_UNITY_BATCH 16 CACHE STRING "Test sources a compiler run takes in the unity build (0: all of a program)")
function(sorahane_test_compile target)
  if(target STREQUAL test_support)
    target_precompile_headers(test_support PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/precompiled.h)
  else()
    target_precompile_headers(${target} REUSE_FROM test_support)
  endif()
  if(NOT SORAHANE_TEST_DEBUG_INFO)
    target_compile_options(${target} PRIVATE -g0)
  endif()
  target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo,Release>:-O1>)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ${SORAHANE_TEST_UNITY_BUILD}
                        UNITY_BUILD_BATCH_SIZE ${SORAHANE_TEST_UNITY_BATCH}
                        UNITY_BUILD_UNIQUE_ID SORAHANE_TEST_FILE)
  # The batch's file defines it again before each source it takes.
  target_compile_definitions(${target} PRIVATE SORAHANE_TEST_FILE=)
endfunction()

# sorahane_add_alone_test(name command [arguments...]): a CTest test run with a Wine prefix and an
# Xvfb display of its own (cmake/wine-alone.sh), for tests that press real keys only the window in
# front sees, take pictures or click on the display, or change the display's mode: alone there,
# they run beside the other tests rather than after them. A target's name as the command runs
# its program under Wine.
function(sorahane_add_alone_test test command)
  if(TARGET ${command})
    set(command ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:${command}>)
  endif()
  add_test(NAME ${test}
           COMMAND ${PROJECT_SOURCE_DIR}/cmake/wine-alone.sh ${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR} ${test}
                   ${command} ${ARGN})
  # The runner's answer for an entry that has nothing to run under the emulation.
  set_tests_properties(${test} PROPERTIES SKIP_RETURN_CODE 77)
endfunction()

# sorahane_add_test(name SOURCES ... LIBS ... [ALONE] [SERIAL_SUITES suite ...] [PARTS part:filter ...])
# One test program per subsystem; CTest runs each program under Wine as one test. The suites
# named in SERIAL_SUITES (tests that change the display's cooperative level or mode, or press real
# keys that only the window in front sees) run as a CTest test name_serial of their own, with a
# Wine and a display of their own (ALONE: the whole program so), and are left out of the
# program's main run. Each of PARTS (which may take tests of a serial suite, then left out of the
# serial run)
# ("scenes:Tgs*.*", "programs:*Program*.*-Tgs*.*") runs the tests its GoogleTest filter names as
# a CTest test name_part of its own, so that a program whose tests start the whole game stays
# well inside the time limit; the main run leaves out what the parts name. Each part has a Wine
# of its own (their programs start whole games, and a Wine host the emulator stops then stops
# only that part, whose session the runner can make again), and runs beside the main run and
# beside other programs.
function(sorahane_add_test name)
  cmake_parse_arguments(T "ALONE" "" "SOURCES;LIBS;SERIAL_SUITES;PARTS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} test_support gtest_main)
  sorahane_test_compile(${name})
  set(left_out "")
  set(parts_named "")
  foreach(part IN LISTS T_PARTS)
    string(REGEX MATCH "^([a-z_]+):(.*)$" matched "${part}")
    if(NOT matched)
      message(FATAL_ERROR "sorahane_add_test(${name}): a part is written name:filter, not ${part}")
    endif()
    set(part_name ${CMAKE_MATCH_1})
    set(part_filter ${CMAKE_MATCH_2})
    string(REGEX REPLACE "-.*$" "" part_names "${part_filter}")
    list(APPEND left_out ${part_names})
    list(APPEND parts_named ${part_names})
    sorahane_add_alone_test(${name}_${part_name} ${name} --gtest_color=no --gtest_filter=${part_filter})
    sorahane_test_timeout(${name}_${part_name} ${SORAHANE_TEST_TIMEOUT})
  endforeach()
  if(T_SERIAL_SUITES)
    list(TRANSFORM T_SERIAL_SUITES APPEND ".*")
    string(REPLACE ";" ":" serial "${T_SERIAL_SUITES}")
    list(APPEND left_out ${serial})
    # A part may take a test of a serial suite: the serial run leaves it to the part.
    set(serial_filter ${serial})
    if(parts_named)
      string(REPLACE ";" ":" parts_named "${parts_named}")
      set(serial_filter "${serial}-${parts_named}")
    endif()
    sorahane_add_alone_test(${name}_serial ${name} --gtest_color=no --gtest_filter=${serial_filter})
    sorahane_test_timeout(${name}_serial ${SORAHANE_TEST_TIMEOUT})
  endif()
  set(filter "")
  if(left_out)
    string(REPLACE ";" ":" left_out "${left_out}")
    set(filter --gtest_filter=-${left_out})
  endif()
  if(T_ALONE)
    sorahane_add_alone_test(${name} ${name} --gtest_color=no ${filter})
  else()
    add_test(NAME ${name} COMMAND ${name} --gtest_color=no ${filter})
  endif()
  sorahane_test_timeout(${name} ${SORAHANE_TEST_TIMEOUT})
endfunction()
