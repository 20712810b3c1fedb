include(${CMAKE_CURRENT_LIST_DIR}/TestSuites.cmake)

# Warning flags for the project's own targets; third-party headers come in as
# system includes so they never trip -Werror.
function(nemora_target_defaults target)
  # Partial aggregate initialisation of command and value structs is idiomatic here.
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-missing-field-initializers)
  if(CMAKE_UNITY_BUILD)
    # A source joined into a batch is no longer the main file, and GCC takes
    # its anonymous-namespace types for ones declared in a header.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
  if(NEMORA_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# The test program of a package whose tests live in its Tests folder, which
# is also their include root (for Support/...).
function(nemora_add_package_tests target)
  cmake_parse_arguments(ARG "" "" "LIBRARIES" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/Tests/*.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/Tests/*.h)
  nemora_add_test_program(${target} SOURCES ${sources} LIBRARIES ${ARG_LIBRARIES})
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/Tests)
endfunction()

# One test program per package; every suite becomes its own CTest test.
function(nemora_add_test_program target)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  nemora_target_defaults(${target})
  target_link_libraries(${target} PRIVATE ${ARG_LIBRARIES} GTest::gmock GTest::gtest GTest::gtest_main Threads::Threads)
  nemora_discover_test_suites(${target} TIMEOUT 600)
endfunction()
