# Where tests find the user's pictures: a folder that is never made.
set(VORL_TEST_PICTURES_DIR "${CMAKE_BINARY_DIR}/no-user-pictures")

# vorl_tests(<target> LIBS <libs...> SOURCES <files...>
#            [DEFINITIONS <definitions...>] [DEPENDS <targets...>]):
# one gtest binary, each test case registered with ctest. LIBS are linked
# PRIVATE, DEFINITIONS are its compile definitions, DEPENDS the targets built
# before it (a program it starts, the resource bundle). Nothing is made when
# the tests are not built; anything else in the call is an error.
function(vorl_tests name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;DEFINITIONS;DEPENDS" ${ARGN})
  if(T_UNPARSED_ARGUMENTS OR T_KEYWORDS_MISSING_VALUES)
    message(FATAL_ERROR "vorl_tests(${name}): not a keyword's value: ${T_UNPARSED_ARGUMENTS}${T_KEYWORDS_MISSING_VALUES}")
  endif()
  if(NOT T_SOURCES)
    message(FATAL_ERROR "vorl_tests(${name}) names no SOURCES")
  endif()
  if(NOT VORL_BUILD_TESTS)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  if(T_DEFINITIONS)
    target_compile_definitions(${name} PRIVATE ${T_DEFINITIONS})
  endif()
  if(T_DEPENDS)
    add_dependencies(${name} ${T_DEPENDS})
  endif()
  # A photo picker opened by a test reads no real user's pictures folder.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120
                       ENVIRONMENT "XDG_PICTURES_DIR=${VORL_TEST_PICTURES_DIR}")
endfunction()
