# Where tests find the user's pictures: a folder that is never made.
set(VORL_TEST_PICTURES_DIR "${CMAKE_BINARY_DIR}/no-user-pictures")

# vorl_executable(<target> <sources...>): a program of this tree. Every one
# carries the sanitizers' defaults (scripts/sanitizer), whichever layers it
# links; the build stops on a program made any other way.
function(vorl_executable name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE vorl_sanitizer_defaults)
endfunction()

# Stops the build on a program of `dir` (or below) made without
# vorl_executable().
function(vorl_check_programs dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(libs ${target} LINK_LIBRARIES)
    if(type STREQUAL "EXECUTABLE" AND NOT "vorl_sanitizer_defaults" IN_LIST libs)
      message(FATAL_ERROR "${target} (in ${dir}) is made with add_executable(); make it with vorl_executable()")
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    vorl_check_programs(${subdir})
  endforeach()
endfunction()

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
  vorl_executable(${name} ${T_SOURCES})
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

# vorl_engine_tests(<target> [SHARDS N] LIBS <libs...> SOURCES <files...>): tests that
# drive the real web engine, registered as one ctest entry (or N) so that the cases
# of one entry share one engine.
function(vorl_engine_tests name)
  if(NOT VORL_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "SHARDS" "SOURCES;LIBS" ${ARGN})
  vorl_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  if(NOT T_SHARDS)
    set(T_SHARDS 1)
  endif()
  # A long program runs in a few shards side by side, each one process with
  # its own engine, so that it does not hold up the rest of the suite.
  math(EXPR last "${T_SHARDS} - 1")
  foreach(shard RANGE ${last})
    set(test ${name})
    if(T_SHARDS GREATER 1)
      set(test ${name}.${shard})
    endif()
    add_test(NAME ${test} COMMAND ${name})
    set_tests_properties(${test} PROPERTIES TIMEOUT 300 LABELS engine
                         ENVIRONMENT "XDG_PICTURES_DIR=${VORL_TEST_PICTURES_DIR};GTEST_TOTAL_SHARDS=${T_SHARDS};GTEST_SHARD_INDEX=${shard}")
  endforeach()
endfunction()
