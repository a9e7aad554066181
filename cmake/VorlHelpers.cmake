# Where tests find the user's pictures: a folder that is never made.
set(VORL_TEST_PICTURES_DIR "${CMAKE_BINARY_DIR}/no-user-pictures")

# vorl_tests(<target> <libs...> SOURCES <files...>): one gtest binary per layer,
# each test case registered with ctest.
function(vorl_tests name)
  if(NOT VORL_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT T_SOURCES)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  # A photo picker opened by a test reads no real user's pictures folder.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120
                       ENVIRONMENT "XDG_PICTURES_DIR=${VORL_TEST_PICTURES_DIR}")
endfunction()

# vorl_engine_tests(<target> LIBS <libs...> SOURCES <files...>): tests that
# drive the real web engine, registered as one ctest entry so that every case
# of the program shares one engine.
function(vorl_engine_tests name)
  if(NOT VORL_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT 300 LABELS engine
                       ENVIRONMENT "XDG_PICTURES_DIR=${VORL_TEST_PICTURES_DIR}")
endfunction()
