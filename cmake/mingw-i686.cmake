# Cross-build of the updater for 32-bit Windows, the shipped program; its tests are built, not run.
set(MODFLASH_MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
