# Cross-build of the updater for 64-bit Windows; its tests run under wine64.
set(MODFLASH_MINGW_TRIPLET x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
