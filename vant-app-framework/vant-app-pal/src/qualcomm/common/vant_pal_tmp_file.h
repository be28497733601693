// Files an adapter writes under /tmp for other processes to read (identities, serial numbers).
#pragma once

#include <cstddef>

// Replaces the file at path whole (mode 0644), never in place: a reader sees the old content or
// the new, never a cut one. A symlink at the path is replaced, never followed. 0; -1 when it
// cannot be written (logged; the old file then stays).
int vant_pal_write_tmp_file(const char *path, const void *data, size_t len);
