# Run after a test program is linked: lists its suites and writes the CTest
# file that registers each suite as one test.
if(TEST_ENVIRONMENT)
  foreach(assignment ${TEST_ENVIRONMENT})
    string(REGEX MATCH "^([^=]+)=(.*)$" _ "${assignment}")
    set(ENV{${CMAKE_MATCH_1}} "${CMAKE_MATCH_2}")
  endforeach()
endif()

execute_process(
  COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE listing_errors
  RESULT_VARIABLE result
  TIMEOUT 120)
if(NOT result EQUAL 0)
  file(REMOVE "${CTEST_FILE}")
  message(FATAL_ERROR "Listing the tests of ${TEST_EXECUTABLE} failed (${result}):\n${listing}\n${listing_errors}")
endif()

string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(content "")
foreach(line IN LISTS lines)
  # Suite lines start in column one and end with a dot; a typed or
  # parameterised suite carries a comment after it.
  if(line MATCHES "^([A-Za-z0-9_/]+)\\.( .*)?$")
    set(suite "${CMAKE_MATCH_1}")
    if(suite MATCHES "^DISABLED_" OR suite MATCHES "/DISABLED_")
      continue()
    endif()
    string(APPEND content
      "add_test([=[${TEST_TARGET}:${suite}]=] [=[${TEST_EXECUTABLE}]=] [=[--gtest_filter=${suite}.*]=])\n")
    if(TEST_TIMEOUT)
      string(APPEND content "set_tests_properties([=[${TEST_TARGET}:${suite}]=] PROPERTIES TIMEOUT ${TEST_TIMEOUT})\n")
    endif()
    if(TEST_ENVIRONMENT)
      string(APPEND content "set_tests_properties([=[${TEST_TARGET}:${suite}]=] PROPERTIES ENVIRONMENT [=[${TEST_ENVIRONMENT}]=])\n")
    endif()
  endif()
endforeach()
file(WRITE "${CTEST_FILE}" "${content}")
