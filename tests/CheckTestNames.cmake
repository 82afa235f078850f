# Fails when a test that CTest runs is named otherwise than its test program
# lists it (a parameter's printed value in the name, for one).
# -DBINARY_DIR=<the build's tests folder>
# Reads the lists CTest itself reads, written when CTest starts.

# Stand-ins for the commands of those lists: record each name beside the
# test that --gtest_filter selects.
set(faults "")
set(count 0)
function(add_test name)
  set(selected "")
  foreach(argument IN LISTS ARGN)
    if(argument MATCHES "^--gtest_filter=(.*)$")
      set(selected "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  math(EXPR n "${count} + 1")
  set(count ${n} PARENT_SCOPE)
  if(NOT name STREQUAL selected)
    set(faults "${faults}\n  \"${name}\" runs ${selected}" PARENT_SCOPE)
  endif()
endfunction()
function(set_tests_properties)
endfunction()

file(GLOB_RECURSE lists "${BINARY_DIR}/*_tests.cmake")
foreach(list IN LISTS lists)
  include("${list}")
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "No test lists found under ${BINARY_DIR}")
endif()
if(faults)
  message(FATAL_ERROR "Tests named otherwise than their program lists them:${faults}")
endif()
message(STATUS "${count} test names checked")
