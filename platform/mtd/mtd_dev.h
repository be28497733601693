// The MTD device calls the storage code makes: the flash ioctls and mount(2). On the module these
// go to the kernel. This stand-in serves them over plain files: a "/dev/mtdN" is an ordinary file
// holding the partition's bytes, and its flash geometry and faults come from a small text file
// beside it, "<device path>.mtdinfo", one setting per line ('#' starts a comment):
//
//   erasesize 0x20000     erase-block size (required)
//   writesize 0x800       page size reported by MEMGETINFO (default 0x800)
//   size 0x80000          partition size (default: the device file's size)
//   bad 0x40000           MEMGETBADBLOCK reports the block at this offset bad
//   ecc 0x20000           reading this block raises the uncorrectable-error counter
//   erasefail 0x20000 2   erasing this block fails, the given number of times (default: always)
//   nobbt                 MEMGETBADBLOCK fails with EOPNOTSUPP (flash without bad-block table)
//   mount ro              on a "/dev/mtdblockN": which mounts succeed, rw (default), ro or none
//
// A device without such a file answers every ioctl with ENOTTY, as a plain file would.
//
// Erasing sets the range to 0xFF. The uncorrectable-error counter of ECCGETSTATS rises by one
// when the counters are asked while the descriptor stands at the end of an "ecc" block that has
// just been read. Counters and erase-failure budgets live in this process, per device file.
// A mount that succeeds changes nothing: nothing is mounted off the module.
#pragma once

#include <sys/ioctl.h>

#include <mtd/mtd-user.h>

// ioctl(2) on an MTD character device: MEMGETINFO, MEMERASE, MEMGETBADBLOCK and ECCGETSTATS.
// Returns what the kernel would (MEMGETBADBLOCK: 0 good, 1 bad), or -1 with errno set.
int mtd_dev_ioctl(int fd, unsigned long request, void *arg);

// mount(2) of an MTD block device. 0, or -1 with errno set.
int mtd_dev_mount(const char *source, const char *target, const char *fstype, unsigned long flags,
                  const void *data);
