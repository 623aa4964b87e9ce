# Helpers that turn a source folder into a library, a test program or a benchmark.
#
# showrunner_module(NAME DIRS dir... [LIBS lib...])
#   Builds every .cpp found directly in the listed folders (relative to src/) into
#   the static library NAME. Headers are included as "Folder/File.h" from src/.
function(showrunner_module name)
  cmake_parse_arguments(ARG "" "" "DIRS;LIBS" ${ARGN})
  set(sources)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB found CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${dir}/*.cpp ${PROJECT_SOURCE_DIR}/src/${dir}/*.c)
    list(APPEND sources ${found})
  endforeach()
  if(NOT sources)
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_LIBS})
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
endfunction()

# showrunner_test(NAME DIRS dir... [LIBS lib...] [FRAMEWORK])
#   One GoogleTest program from every .cpp in the listed folders (relative to
#   tests/); each test case becomes a CTest test. FRAMEWORK: the program makes
#   demos or runs effects, so it registers the effect framework before its
#   tests as the player does (tests/support/TestSetUp.h).
function(showrunner_test name)
  cmake_parse_arguments(ARG "FRAMEWORK" "" "DIRS;LIBS" ${ARGN})
  set(sources)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB found CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  if(NOT sources)
    return()
  endif()
  if(ARG_FRAMEWORK)
    list(APPEND sources ${PROJECT_SOURCE_DIR}/tests/support/FrameworkSetUp.cpp)
    list(APPEND ARG_LIBS sr_fx)
  else()
    list(APPEND sources ${PROJECT_SOURCE_DIR}/tests/support/PlainSetUp.cpp)
  endif()
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE showrunner_testsupport ${ARG_LIBS} GTest::gtest GTest::gmock)
  # NO_PRETTY_VALUES: CTest names are the test names (with the suites' name
  # generators), without "# GetParam() = <bytes>" dumps of the parameters.
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    DISCOVERY_TIMEOUT 60
    NO_PRETTY_VALUES)
endfunction()

# showrunner_bench(NAME SOURCES file... [LIBS lib...])
function(showrunner_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
endfunction()

# showrunner_fuzz(NAME SOURCES file... [LIBS lib...])
function(showrunner_fuzz name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
endfunction()
