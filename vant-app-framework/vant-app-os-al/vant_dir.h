// Directory creation with missing parents.
#pragma once

#include <sys/types.h>

// Creates path and every missing directory above it with mode (a trailing slash is allowed; the
// longest path is 511 bytes). Existing entries count as done. 0 when the directory exists
// afterwards; -1 at the first one that cannot be created (those made before it stay).
int dir_make_path(const char *path, mode_t mode);
