# GoogleTest from Debian's sources, built by the same compiler as the code under test.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
include(GoogleTest)

# hashdrop_add_gtest(<target> <sources>... [LIBS <libs>...] [LABELS <labels>...])
# Natively each test case is its own CTest test; under Wine a whole program is one test,
# since every Wine start costs about half a second.
function(hashdrop_add_gtest target)
  cmake_parse_arguments(ARG "" "" "LIBS;LABELS" ${ARGN})
  add_executable(${target} ${ARG_UNPARSED_ARGUMENTS})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest_main)
  if(WIN32)
    add_test(NAME ${target} COMMAND ${target} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${target} PROPERTIES FIXTURES_REQUIRED wine_session LABELS "${ARG_LABELS}")
  else()
    gtest_discover_tests(${target} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                         PROPERTIES LABELS "${ARG_LABELS}")
  endif()
endfunction()
