// File work of the NV-folder mirror, done in-process so that file names are used verbatim: no
// shell ever sees them.
#pragma once

// Copies the regular file src over dst as "cp src dst" does, but whole or not at all: the copy is
// written to a new file beside dst, flushed and renamed over dst, so that a failure leaves the
// old dst as it was. dst gets src's permission bits (less the umask). Missing parent directories
// of dst are made first. Anything but a regular file (a FIFO, a device) is not copied. 0, or -1
// (logged).
int vant_nv_copy_file(const char *src, const char *dst);

// Removes path, which must lie below root. recursive: a directory with everything in it, as
// "rm -rf"; otherwise only a non-directory, as "rm -f". A path that is already gone counts as
// removed. No symbolic link below root is followed, so nothing outside root is ever removed.
// 0, or -1 (logged).
int vant_nv_remove(const char *root, const char *path, bool recursive);
