# Helpers for tests and benchmarks.
if(KEL_BUILD_TESTS)
  enable_testing()
  find_package(GTest REQUIRED)
endif()
if(KEL_BUILD_BENCHMARKS)
  find_package(benchmark QUIET)
endif()

# What every test program is started through. ThreadSanitizer lays its
# shadow memory out at fixed addresses and fails on mappings that the kernel
# puts outside the ranges it expects, which wider address randomisation makes
# possible: its test programs, and what they start, run with address
# randomisation off.
set(KEL_TEST_LAUNCHER "")
if(KEL_BUILD_TESTS AND KEL_SANITIZE MATCHES "thread")
  find_program(KEL_SETARCH setarch REQUIRED)
  set(KEL_TEST_LAUNCHER ${KEL_SETARCH} ${CMAKE_HOST_SYSTEM_PROCESSOR} -R)
endif()

# How long ctest lets one test program run before it counts as hung. Tests
# wait for events, not for amounts of time, so this is only a bound for a
# hang: generous enough for a sanitizer build on a loaded 2-core machine,
# where a program takes many times as long as on an idle one.
set(KEL_TEST_TIMEOUT 900)

# Tests of the camera inquiries give each request 30 s of silence instead of
# the product's 2 s, so a loaded machine's slow stand-in camera is not taken
# for a dead one; tests of the limit itself set it back.
set(KEL_TEST_HTTP_TIMEOUT_ENV "KEL_TEST_HTTP_TIMEOUT_MS=30000")

# kel_add_gtest(<name> SOURCES ... [LIBS ...] [LABELS ...] [RESOURCE_LOCK ...]
#               [ENVIRONMENT ...] [TIMEOUT seconds])
# One test executable, run by ctest as one test. Every test gets a temporary
# root of its own under the build tree, so tests never touch the real /tmp files.
function(kel_add_gtest name)
  if(NOT KEL_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS;RESOURCE_LOCK;ENVIRONMENT" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT ${KEL_TEST_TIMEOUT})
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE GTest::gtest_main GTest::gmock Threads::Threads ${T_LIBS})
  add_test(NAME ${name} COMMAND ${KEL_TEST_LAUNCHER} $<TARGET_FILE:${name}>)
  set(tmp_root "${CMAKE_BINARY_DIR}/testtmp/${name}/")
  set_tests_properties(${name} PROPERTIES
    TIMEOUT ${T_TIMEOUT}
    LABELS "${T_LABELS}"
    ENVIRONMENT "KEL_TEST_TMP_ROOT=${tmp_root};${T_ENVIRONMENT}")
  if(T_RESOURCE_LOCK)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK "${T_RESOURCE_LOCK}")
  endif()
endfunction()

# Someone configuring this tree plainly, or asking for tests without the
# test build, never gets tests that reach the real machine.
if(KEL_BUILD_TESTS)
  add_test(NAME cmake_test_build_guard
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_SOURCE_DIR} -DWORK=${CMAKE_BINARY_DIR}/testtmp/cmake_test_build_guard
      -DGENERATOR=${CMAKE_GENERATOR} -P ${CMAKE_CURRENT_LIST_DIR}/tests/TestBuildGuard.cmake)
  set_tests_properties(cmake_test_build_guard PROPERTIES TIMEOUT ${KEL_TEST_TIMEOUT})
endif()

# kel_add_benchmark(<name> SOURCES ... [LIBS ...]): built, never run by ctest.
function(kel_add_benchmark name)
  if(NOT KEL_BUILD_BENCHMARKS OR NOT benchmark_FOUND)
    return()
  endif()
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE benchmark::benchmark Threads::Threads ${B_LIBS})
endfunction()
