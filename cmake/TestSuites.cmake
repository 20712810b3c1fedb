# Registers one CTest test per GoogleTest suite of a test program.
#
# A test process costs about a second before its first test runs (the
# sanitiser runtime, Qt, and the leak scan at exit), so one process per
# test case spent most of the run starting processes. Suites still run in
# parallel with each other.
function(nemora_discover_test_suites target)
  cmake_parse_arguments(ARG "" "TIMEOUT" "ENVIRONMENT" ${ARGN})
  set(ctest_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND}
      -D "TEST_EXECUTABLE=$<TARGET_FILE:${target}>"
      -D "TEST_TARGET=${target}"
      -D "CTEST_FILE=${ctest_file}"
      -D "TEST_TIMEOUT=${ARG_TIMEOUT}"
      -D "TEST_ENVIRONMENT=${ARG_ENVIRONMENT}"
      -P "${PROJECT_SOURCE_DIR}/cmake/WriteTestSuites.cmake"
    BYPRODUCTS "${ctest_file}"
    VERBATIM)
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${ctest_file}")
endfunction()
