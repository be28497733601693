# Shared part of the mingw-w64 toolchain files: the posix-thread compilers of the triplet named by
# the including file. The static link of the mingw runtime, which lets each .exe run alone, is
# cmake/modflash.cmake's (a link option of every target, whatever a build tree's cache holds).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${MODFLASH_MINGW_TRIPLET})
set(CMAKE_C_COMPILER ${MODFLASH_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MODFLASH_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${MODFLASH_MINGW_TRIPLET}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${MODFLASH_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The toolchain file is read again by try_compile; the triplet must reach it.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES MODFLASH_MINGW_TRIPLET)
