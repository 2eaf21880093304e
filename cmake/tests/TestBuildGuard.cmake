# Configures this tree twice in WORK, as someone new to it would:
# - with tests asked for but without the test build's hooks, which must stop
#   with the message that says why;
# - plainly, which must give a build without tests.
# Run as: cmake -DSOURCE=... -DWORK=... -DGENERATOR=... -P TestBuildGuard.cmake
file(REMOVE_RECURSE "${WORK}")

execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK}/asked -G ${GENERATOR}
    -DKEL_BUILD_TESTS=ON -DKEL_BUILD_APP=OFF -DKEL_BUILD_BENCHMARKS=OFF
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(result EQUAL 0)
  message(FATAL_ERROR "tests configured without the test build's hooks:\n${output}")
endif()
if(NOT errors MATCHES "The tests need a test build")
  message(FATAL_ERROR "the configure failed without saying why:\n${errors}")
endif()

execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK}/plain -G ${GENERATOR}
    -DKEL_BUILD_APP=OFF -DKEL_BUILD_BENCHMARKS=OFF
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "a plain configure failed:\n${errors}")
endif()
execute_process(
  COMMAND ${CMAKE_CTEST_COMMAND} --test-dir ${WORK}/plain -N
  OUTPUT_VARIABLE listed)
if(NOT listed MATCHES "Total Tests: 0")
  message(FATAL_ERROR "a plain configure has tests:\n${listed}")
endif()
file(REMOVE_RECURSE "${WORK}")
message(STATUS "tests come with a test build only")
