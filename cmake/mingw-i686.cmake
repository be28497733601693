# Cross-build of the updater for 32-bit Windows, the shipped program; CTest runs its own checks
# under 32-bit wine.
set(MODFLASH_MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
