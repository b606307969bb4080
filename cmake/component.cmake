# The tests of a gtest program, each a test of ctest that finds the built programs and is
# followed by the check that no process it started is left (no_process_left).
function(dornake_discover_tests target)
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 30
    PROPERTIES ENVIRONMENT "DORNAKE_BINARY_DIR=${PROJECT_BINARY_DIR}"
               FIXTURES_REQUIRED dornake_processes)
endfunction()

# The tests added so far in this folder by add_test, followed by that check too.
function(dornake_process_check_follows)
  get_property(tests DIRECTORY PROPERTY TESTS)
  list(REMOVE_ITEM tests no_process_left)
  if(tests)
    set_property(TEST ${tests} APPEND PROPERTY FIXTURES_REQUIRED dornake_processes)
  endif()
endfunction()

# A layer folder: a static library of its *.cpp files, its tests left out.
function(dornake_layer name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "_test\\.cpp$")
  foreach(excluded IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
  dornake_target_flags(${name})
endfunction()

# A component folder: a library `name`, and a test program of its *_test.cpp files (test
# support code in testing/ goes into <name>_testing). Without LAYERS the library is the
# folder's own *.cpp files; with LAYERS it is those layer libraries together (each made by
# dornake_layer in a sub-folder), and the tests are those of the sub-folders.
function(dornake_component name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;EXCLUDE;LAYERS" ${ARGN})
  if(ARG_LAYERS)
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${ARG_LAYERS} ${ARG_DEPENDS})
    set(test_glob ${CMAKE_CURRENT_SOURCE_DIR}/*/*_test.cpp)
  else()
    dornake_layer(${name} DEPENDS ${ARG_DEPENDS} EXCLUDE ${ARG_EXCLUDE})
    set(test_glob ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  endif()

  if(DORNAKE_TESTS)
    file(GLOB testing_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/testing/*.cpp)
    if(testing_sources)
      add_library(${name}_testing STATIC ${testing_sources})
      target_link_libraries(${name}_testing PUBLIC ${name} dornake_testing GTest::gtest)
      dornake_target_flags(${name}_testing)
    endif()
    file(GLOB tests CONFIGURE_DEPENDS ${test_glob})
    list(FILTER tests EXCLUDE REGEX "/testing/[^/]*$")
    if(tests)
      add_executable(${name}_tests ${tests})
      target_link_libraries(${name}_tests PRIVATE ${name} dornake_testing GTest::gtest_main)
      if(TARGET ${name}_testing)
        target_link_libraries(${name}_tests PRIVATE ${name}_testing)
      endif()
      foreach(dep IN LISTS ARG_DEPENDS)
        if(TARGET ${dep}_testing)
          target_link_libraries(${name}_tests PRIVATE ${dep}_testing)
        endif()
      endforeach()
      dornake_target_flags(${name}_tests)
      dornake_discover_tests(${name}_tests)
    endif()
  endif()
endfunction()
