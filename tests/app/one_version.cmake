# cmake -DVERSION=... -DDOOR=... -DCHANGELOG=... -P one_version.cmake
file(STRINGS "${CHANGELOG}" entry LIMIT_COUNT 1)
if(NOT entry MATCHES "^valdrek \\(([0-9]+:)?([^)]+)\\)")
  message(FATAL_ERROR "debian/changelog: no version in its first line: ${entry}")
endif()
# The Debian revision, if any, is the package's own.
string(REGEX REPLACE "-[^-]*$" "" upstream "${CMAKE_MATCH_2}")
if(NOT upstream STREQUAL VERSION)
  message(FATAL_ERROR "debian/changelog has version ${upstream}, project() in CMakeLists.txt ${VERSION}: give both the same")
endif()

execute_process(COMMAND "${DOOR}" --version OUTPUT_VARIABLE shown RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT shown STREQUAL "valdrek ${VERSION}\n")
  message(FATAL_ERROR "valdrek --version exited ${status} with '${shown}', not 'valdrek ${VERSION}'")
endif()
