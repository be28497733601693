// Character devices of the module, opened, read and driven by ioctl through one thin layer. On a
// module build these are the plain system calls; on a development machine the nodes that a
// simulated driver serves are answered by it (vant_dev_sim.h), the rest are plain files.
#pragma once

#include <sys/types.h>

#include <cstddef>

// open(2) of path with flags; the descriptor or -1 (errno set).
int vant_dev_open(const char *path, int flags);
// read(2).
ssize_t vant_dev_read(int fd, void *buf, size_t len);
// ioctl(2) with a pointer argument: 0, or -1 with errno set.
int vant_dev_ioctl(int fd, unsigned long request, void *arg);
// close(2).
int vant_dev_close(int fd);
