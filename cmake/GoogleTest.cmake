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
  set(SORAHANE_TEST_TIMEOUT 300 CACHE STRING "Seconds a test program may take")
endif()

# sorahane_add_test(name SOURCES ... LIBS ... [SERIAL_SUITES suite ...] [PARTS part:filter ...])
# One test program per subsystem; CTest runs each program under Wine as one test. The suites
# named in SERIAL_SUITES (tests that change the display's cooperative level or mode, or press real
# keys that only the window in front sees) run as a CTest test of their own, alone, and are left
# out of the program's main run. Each of PARTS
# ("scenes:Tgs*.*", "programs:*Program*.*-Tgs*.*") runs the tests its GoogleTest filter names as
# a CTest test name_part of its own, so that a program whose tests start the whole game stays
# well inside the time limit; the main run leaves out what the parts name. The parts and the main
# run run beside each other and beside other programs: the tests that post keys to a game wait
# for its window in front and post again when focus went before the keys were read.
function(sorahane_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;SERIAL_SUITES;PARTS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} test_support gtest_main)
  set(left_out "")
  if(T_SERIAL_SUITES)
    list(TRANSFORM T_SERIAL_SUITES APPEND ".*")
    string(REPLACE ";" ":" serial "${T_SERIAL_SUITES}")
    list(APPEND left_out ${serial})
    add_test(NAME ${name}_serial COMMAND ${name} --gtest_color=no --gtest_filter=${serial})
    set_tests_properties(${name}_serial PROPERTIES TIMEOUT ${SORAHANE_TEST_TIMEOUT} RUN_SERIAL TRUE)
  endif()
  foreach(part IN LISTS T_PARTS)
    string(REGEX MATCH "^([a-z_]+):(.*)$" matched "${part}")
    if(NOT matched)
      message(FATAL_ERROR "sorahane_add_test(${name}): a part is written name:filter, not ${part}")
    endif()
    set(part_name ${CMAKE_MATCH_1})
    set(part_filter ${CMAKE_MATCH_2})
    string(REGEX REPLACE "-.*$" "" part_names "${part_filter}")
    list(APPEND left_out ${part_names})
    add_test(NAME ${name}_${part_name} COMMAND ${name} --gtest_color=no --gtest_filter=${part_filter})
    set_tests_properties(${name}_${part_name} PROPERTIES TIMEOUT ${SORAHANE_TEST_TIMEOUT})
  endforeach()
  if(left_out)
    string(REPLACE ";" ":" left_out "${left_out}")
    add_test(NAME ${name} COMMAND ${name} --gtest_color=no --gtest_filter=-${left_out})
  else()
    add_test(NAME ${name} COMMAND ${name} --gtest_color=no)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${SORAHANE_TEST_TIMEOUT})
endfunction()
