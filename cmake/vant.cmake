# Helpers shared by every folder's CMakeLists.txt.
#
#   vant_library(NAME [DEPS ...] [EXCLUDE file.cpp ...] [DIRS dir ...])
#                                  library from the folder's *.cpp (tests, benches, fuzzers excluded),
#                                  and from those of the sibling folders DIRS (relative paths)
#   vant_tests(NAME [DEPS ...] [SOURCES ...] [DIRS dir ...] [SANDBOX_ARGS ...] [NO_SANDBOX])
#                                  one GoogleTest binary from SOURCES (default: the *_test.cpp of the
#                                  folder and of DIRS), run by CTest inside tests/sandbox
#   vant_bench(NAME [DEPS ...] [DIRS dir ...])
#                                  Google Benchmark binary from *_bench.cpp (run by hand)
#   vant_fuzz(NAME SOURCE [DEPS ...] [CORPUS seed-folder])
#                                  libFuzzer target (clang only); in the sanitizer build CTest runs it
#                                  for VANT_FUZZ_SECONDS
#   vant_test_code(TARGET)         compiles TARGET's own sources (test code) without optimisation
#   vant_by_hand(TARGET)           TARGET is only run by hand (benchmarks): the sanitizer build,
#                                  where no test runs it, builds it only when asked by name

set(VANT_SANDBOX ${CMAKE_SOURCE_DIR}/tests/sandbox)
set(VANT_FUZZ_SECONDS 20 CACHE STRING "How long CTest runs each fuzz target")

# Test bodies are most of the build's compile time, and optimising them nearly doubles it; the
# libraries they test keep the build's flags.
function(vant_test_code target)
  target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:C,CXX>:-O0>)  # not resources
endfunction()

# The sanitizer build is for the tests; a benchmark under it would measure the sanitizers.
function(vant_by_hand target)
  if(VANT_SANITIZE)
    set_target_properties(${target} PROPERTIES EXCLUDE_FROM_ALL ON)
  endif()
endfunction()

function(vant_library name)
  cmake_parse_arguments(A "" "" "DEPS;EXCLUDE;DIRS" ${ARGN})
  set(dirs ${CMAKE_CURRENT_SOURCE_DIR})
  foreach(d IN LISTS A_DIRS)
    list(APPEND dirs ${CMAKE_CURRENT_SOURCE_DIR}/${d})
  endforeach()
  list(TRANSFORM dirs APPEND /*.cpp OUTPUT_VARIABLE globs)
  file(GLOB srcs CONFIGURE_DEPENDS ${globs})
  list(FILTER srcs EXCLUDE REGEX "_(test|bench|fuzz)\\.cpp$")
  foreach(x IN LISTS A_EXCLUDE)
    list(REMOVE_ITEM srcs ${CMAKE_CURRENT_SOURCE_DIR}/${x})
  endforeach()
  if(NOT srcs)  # headers only, or a folder still being filled
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${dirs})
    target_link_libraries(${name} INTERFACE ${A_DEPS} Threads::Threads)
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${dirs})
  target_link_libraries(${name} PUBLIC ${A_DEPS} Threads::Threads)
endfunction()

function(vant_tests name)
  cmake_parse_arguments(A "NO_SANDBOX" "" "DEPS;SOURCES;SANDBOX_ARGS;DIRS" ${ARGN})
  if(A_SOURCES)
    set(srcs ${A_SOURCES})
  else()
    set(globs ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
    foreach(d IN LISTS A_DIRS)
      list(APPEND globs ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*_test.cpp)
    endforeach()
    file(GLOB srcs CONFIGURE_DEPENDS ${globs})
  endif()
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  vant_test_code(${name})
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  if(A_NO_SANDBOX)
    add_test(NAME ${name} COMMAND $<TARGET_FILE:${name}>)
  else()
    add_test(NAME ${name} COMMAND ${VANT_SANDBOX} ${A_SANDBOX_ARGS} --ro ${CMAKE_BINARY_DIR} $<TARGET_FILE:${name}>)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT 600)
endfunction()

function(vant_bench name)
  cmake_parse_arguments(A "" "" "DEPS;DIRS" ${ARGN})
  if(NOT benchmark_FOUND)
    return()
  endif()
  set(globs ${CMAKE_CURRENT_SOURCE_DIR}/*_bench.cpp)
  foreach(d IN LISTS A_DIRS)
    list(APPEND globs ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*_bench.cpp)
  endforeach()
  file(GLOB srcs CONFIGURE_DEPENDS ${globs})
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  vant_by_hand(${name})
  target_link_libraries(${name} PRIVATE ${A_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

function(vant_fuzz name source)
  cmake_parse_arguments(A "" "CORPUS" "DEPS" ${ARGN})
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    return()
  endif()
  add_executable(${name} ${source})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${A_DEPS})
  if(VANT_SANITIZE)
    # New inputs go to a scratch folder; the seed folder of the checkout is only read.
    set(seeds "")
    if(A_CORPUS)
      set(seeds ${CMAKE_CURRENT_SOURCE_DIR}/${A_CORPUS})
    endif()
    add_test(NAME ${name} COMMAND ${VANT_SANDBOX} --ro ${CMAKE_BINARY_DIR} /bin/sh -c
             "mkdir -p /tmp/corpus && exec \"$0\" /tmp/corpus ${seeds} -max_total_time=${VANT_FUZZ_SECONDS} -rss_limit_mb=1024 -print_final_stats=1"
             $<TARGET_FILE:${name}>)
    # CTest runs more tests than there are cores, most of them waiting; a fuzz target computes for
    # all its seconds, so one runs at a time and has a core to itself.
    set_tests_properties(${name} PROPERTIES LABELS fuzz TIMEOUT 600 RESOURCE_LOCK vant_fuzz)
  endif()
endfunction()
