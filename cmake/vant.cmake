# Helpers shared by every folder's CMakeLists.txt.
#
#   vant_library(NAME [DEPS ...])  library from the folder's *.cpp (tests, benches, fuzzers excluded)
#   vant_tests(NAME [DEPS ...] [SANDBOX_ARGS ...])
#                                  one GoogleTest binary from the folder's *_test.cpp, run by CTest
#                                  inside tests/sandbox
#   vant_bench(NAME [DEPS ...])    Google Benchmark binary from *_bench.cpp (run by hand)
#   vant_fuzz(NAME SOURCE [DEPS ...])
#                                  libFuzzer target (clang only); in the sanitizer build CTest runs it
#                                  for VANT_FUZZ_SECONDS

set(VANT_SANDBOX ${CMAKE_SOURCE_DIR}/tests/sandbox)
set(VANT_FUZZ_SECONDS 20 CACHE STRING "How long CTest runs each fuzz target")

function(vant_library name)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER srcs EXCLUDE REGEX "_(test|bench|fuzz)\\.cpp$")
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_DEPS} Threads::Threads)
endfunction()

function(vant_tests name)
  cmake_parse_arguments(A "NO_SANDBOX" "" "DEPS;SANDBOX_ARGS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  if(A_NO_SANDBOX)
    add_test(NAME ${name} COMMAND $<TARGET_FILE:${name}>)
  else()
    add_test(NAME ${name} COMMAND ${VANT_SANDBOX} ${A_SANDBOX_ARGS} --ro ${CMAKE_BINARY_DIR} $<TARGET_FILE:${name}>)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT 600)
endfunction()

function(vant_bench name)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  if(NOT benchmark_FOUND)
    return()
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_bench.cpp)
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${A_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

function(vant_fuzz name source)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    return()
  endif()
  add_executable(${name} ${source})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${A_DEPS})
  if(VANT_SANITIZE)
    add_test(NAME ${name} COMMAND ${VANT_SANDBOX} --ro ${CMAKE_BINARY_DIR} $<TARGET_FILE:${name}>
             -max_total_time=${VANT_FUZZ_SECONDS} -rss_limit_mb=1024 -print_final_stats=1)
    set_tests_properties(${name} PROPERTIES LABELS fuzz TIMEOUT 600)
  endif()
endfunction()
