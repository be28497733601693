# Build helpers of the updater (Modflash).
#
#   modflash_wine_pty_test(NAME TARGET)
#                                    under wine64 only: TARGET's WinePty* tests with a pty mapped as
#                                    wine's COM5 and a relay answering OK on its master
#                                    (updater/kit/wine_pty_relay.py).
#   modflash_tests(NAME [PROGRAM] [DEPS ...])
#                                    one GoogleTest binary from the folder's *_test.cpp. Natively
#                                    CTest runs it in tests/sandbox like every vant_tests binary;
#                                    in the x86_64 Windows build under wine64, in the sandbox, with
#                                    the wine prefix inside the build folder. The i686 build runs
#                                    only the PROGRAM ones (the shipped program's own checks), the
#                                    same way under 32-bit wine with a 32-bit prefix of its own.
#   modflash_wine_line_test(NAME TARGET FILTER [PROGRAM])
#                                    under wine: TARGET's tests matching FILTER with COM7 and COM8
#                                    the two ends of one line (a pty each, joined by the relay): the
#                                    code under test opens COM7, the test's far end COM8. The i686
#                                    build runs only the PROGRAM ones, as for modflash_tests.
#
# Modflash::TinyXML is the XML library: the Debian package natively, its Debian source
# (unpacked by scripts/setup into MODFLASH_TINYXML_SOURCE) compiled for Windows.

if(WIN32)
  # Every program links the mingw runtime (libgcc, libstdc++, winpthread) statically, so that the
  # shipped program and the tests start on a Windows without mingw-w64; a link option of every
  # target rather than the cache's linker flags, which an older build tree may hold without it.
  # scripts/check-windows-imports checks the import tables.
  add_link_options(-static -static-libgcc -static-libstdc++)

  set(MODFLASH_TINYXML_SOURCE /opt/vant/tinyxml CACHE PATH "TinyXML source unpacked by scripts/setup")
  if(NOT EXISTS ${MODFLASH_TINYXML_SOURCE}/tinyxml.cpp)
    message(FATAL_ERROR "TinyXML source missing in ${MODFLASH_TINYXML_SOURCE}: run scripts/setup")
  endif()
  # Debian builds the library from these three files with TIXML_USE_STL.
  add_library(modflash_tinyxml STATIC ${MODFLASH_TINYXML_SOURCE}/tinyxml.cpp
              ${MODFLASH_TINYXML_SOURCE}/tinyxmlparser.cpp ${MODFLASH_TINYXML_SOURCE}/tinyxmlerror.cpp)
  target_compile_definitions(modflash_tinyxml PUBLIC TIXML_USE_STL)
  target_include_directories(modflash_tinyxml SYSTEM PUBLIC ${MODFLASH_TINYXML_SOURCE})
  target_compile_options(modflash_tinyxml PRIVATE -w)  # not our code: its warnings are not ours to fix
  add_library(Modflash::TinyXML ALIAS modflash_tinyxml)

  # GoogleTest from the googletest package's sources.
  set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  foreach(t gtest gtest_main gmock gmock_main)
    target_compile_options(${t} PRIVATE -w)
  endforeach()

  # The loader of this build's programs: wine64 for the x86_64 tests, the 32-bit loader for the
  # shipped i686 program's checks (not /usr/bin/wine, which picks one by itself).
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    find_program(MODFLASH_WINE64 wine64 PATHS /usr/lib/wine /usr/lib64/wine NO_CMAKE_FIND_ROOT_PATH)
    if(NOT MODFLASH_WINE64)
      message(FATAL_ERROR "wine64 not found: run scripts/setup")
    endif()
    set(MODFLASH_WINE ${MODFLASH_WINE64})
  else()
    find_program(MODFLASH_WINE32 wine PATHS /usr/lib/wine NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
    if(NOT MODFLASH_WINE32)
      message(FATAL_ERROR "32-bit wine not found: run scripts/setup")
    endif()
    set(MODFLASH_WINE ${MODFLASH_WINE32})
  endif()
  # Waited for after the prefix is made, so that its registry (COM classes among it) is on disk
  # before the sandbox ends the server.
  find_program(MODFLASH_WINESERVER wineserver PATHS /usr/lib/wine /usr/lib64/wine NO_CMAKE_FIND_ROOT_PATH)
else()
  pkg_check_modules(TINYXML REQUIRED IMPORTED_TARGET tinyxml)
  add_library(Modflash::TinyXML ALIAS PkgConfig::TINYXML)
endif()

# Every wine run: the prefix in the build folder (seen as /.sandbox/prefix inside the sandbox,
# which has no network and no devices), of the debug output only wine's errors (a few lines a run;
# they say why wine could not start a program), no mono or gecko installer prompts (one
# argument: a ";" would split it in two).
set(MODFLASH_WINE_DIR ${CMAKE_BINARY_DIR}/wine)
set(MODFLASH_WINE_ENV env WINEPREFIX=/.sandbox/prefix WINEDEBUG=-all,err+all WINEDLLOVERRIDES=mscoree,mshtml=
    HOME=/root DISPLAY= WAYLAND_DISPLAY=)
# Every command under wine starts with MODFLASH_WINE_SKIP. The i686 prefix is a 32-bit one, and a
# machine whose kernel runs no 32-bit programs reports the shipped program's checks skipped (77)
# rather than failed: updater/kit/wine_or_skip.sh says why. A test program's run goes on with
# MODFLASH_WINE_RUN, which says so when wine could not start the program
# (updater/kit/wine_run.py).
set(MODFLASH_WINE_SKIP "")
if(MODFLASH_WINE32)
  list(APPEND MODFLASH_WINE_ENV WINEARCH=win32)
  set(MODFLASH_WINE_SKIP /bin/sh ${PROJECT_SOURCE_DIR}/updater/kit/wine_or_skip.sh ${MODFLASH_WINE32})
endif()
# A fixed address layout, which every process wine starts inherits. Wine's loader sits at a fixed
# low address, and a randomised heap after it now and then covers the page wine maps into every
# process: that start fails ("failed to map the shared user data"), about once in a thousand
# starts, and with it a tool run a test expects to succeed.
list(APPEND MODFLASH_WINE_ENV /usr/bin/setarch -R)
set(MODFLASH_WINE_RUN ${MODFLASH_WINE_SKIP} /usr/bin/python3 ${PROJECT_SOURCE_DIR}/updater/kit/wine_run.py)

# Properties of every test under wine: the prefix first, one wineserver per prefix at a time (the
# tests under wine take turns).
function(modflash_wine_test_properties name timeout)
  set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED modflash_wine RESOURCE_LOCK modflash_wine
                       TIMEOUT ${timeout} SKIP_RETURN_CODE 77)
endfunction()

if(MODFLASH_WINE)
  # The prefix is made once per build folder, before any test runs under it.
  add_test(NAME modflash_wine_prefix
           COMMAND ${VANT_SANDBOX} --dir ${MODFLASH_WINE_DIR} ${MODFLASH_WINE_ENV} ${MODFLASH_WINE_SKIP}
                   /bin/sh ${PROJECT_SOURCE_DIR}/updater/kit/wine_prefix.sh ${MODFLASH_WINE} ${MODFLASH_WINESERVER})
  set_tests_properties(modflash_wine_prefix PROPERTIES FIXTURES_SETUP modflash_wine
                       RESOURCE_LOCK modflash_wine TIMEOUT 600 SKIP_RETURN_CODE 77)
endif()
if(MODFLASH_WINE64)
  # A program that wine cannot start is reported as such, as the test programs are run.
  add_test(NAME modflash_wine_cannot_start
           COMMAND ${VANT_SANDBOX} --dir ${MODFLASH_WINE_DIR} ${MODFLASH_WINE_ENV} ${MODFLASH_WINE_RUN}
                   ${MODFLASH_WINE} /nonexistent/missing.exe)
  modflash_wine_test_properties(modflash_wine_cannot_start 600)
  set_tests_properties(modflash_wine_cannot_start PROPERTIES
                       PASS_REGULAR_EXPRESSION "wine could not start /nonexistent/missing.exe: status [1-9]")
endif()

function(modflash_tests name)
  cmake_parse_arguments(A "PROGRAM" "" "DEPS;SOURCES" ${ARGN})
  if(NOT WIN32)
    vant_tests(${name} DEPS ${A_DEPS} SOURCES ${A_SOURCES})
    return()
  endif()
  if(A_SOURCES)
    set(srcs ${A_SOURCES})
  else()
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  endif()
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  vant_test_code(${name})
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  if(MODFLASH_WINE64 OR (MODFLASH_WINE32 AND A_PROGRAM))
    add_test(NAME ${name} COMMAND ${VANT_SANDBOX} --dir ${MODFLASH_WINE_DIR} --ro ${CMAKE_BINARY_DIR}
             ${MODFLASH_WINE_ENV} ${MODFLASH_WINE_RUN} ${MODFLASH_WINE} $<TARGET_FILE:${name}>)
    modflash_wine_test_properties(${name} 600)
  endif()
endfunction()

function(modflash_wine_pty_test name target)
  if(NOT MODFLASH_WINE64)
    return()
  endif()
  add_test(NAME ${name}
           COMMAND ${VANT_SANDBOX} --dir ${MODFLASH_WINE_DIR} --ro ${CMAKE_BINARY_DIR} ${MODFLASH_WINE_ENV}
                   ${MODFLASH_WINE_RUN} /usr/bin/python3 ${PROJECT_SOURCE_DIR}/updater/kit/wine_pty_relay.py /.sandbox/prefix 5
                   ${MODFLASH_WINE64} $<TARGET_FILE:${target}> --gtest_filter=WinePty*)
  modflash_wine_test_properties(${name} 600)
endfunction()

function(modflash_wine_line_test name target filter)
  cmake_parse_arguments(A "PROGRAM" "" "" ${ARGN})
  if(NOT (MODFLASH_WINE64 OR (MODFLASH_WINE32 AND A_PROGRAM)))
    return()
  endif()
  add_test(NAME ${name}
           COMMAND ${VANT_SANDBOX} --dir ${MODFLASH_WINE_DIR} --ro ${CMAKE_BINARY_DIR} ${MODFLASH_WINE_ENV}
                   ${MODFLASH_WINE_RUN} /usr/bin/python3 ${PROJECT_SOURCE_DIR}/updater/kit/wine_pty_relay.py --pair 8
                   /.sandbox/prefix 7 ${MODFLASH_WINE} $<TARGET_FILE:${target}> --gtest_filter=${filter})
  modflash_wine_test_properties(${name} 600)
endfunction()
