/*
 * Serves the MTD ioctls and mount(2) over ordinary files, taking the geometry and faults from the
 * .mtdinfo file that sits beside each device file. Each ioctl resolves the descriptor to its path
 * through /proc/self/fd and rereads the info file, so edits take effect on the next call without
 * reopening. State that must persist between calls, namely the ECC failure counter and the
 * erase-failure budgets, lives in a DevState keyed by device and inode. That state is created on
 * first use and guarded, together with the whole request, by one global mutex.
 */
#include "mtd_dev.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Flash {
  uint32_t size = 0;
  uint32_t erasesize = 0;
  uint32_t writesize = 0x800;
  std::set<uint32_t> bad;
  std::set<uint32_t> ecc;
  std::map<uint32_t, long> erasefail;  // block offset -> failures (-1: always)
  bool nobbt = false;
  std::string mount = "rw";
};

// What this process has done to one device file.
struct DevState {
  uint32_t ecc_failed = 0;
  // The file offset at which the failure counter was last raised, or -1 when there is none; it
  // keeps repeated queries at one position from counting again.
  off_t ecc_counted_at = -1;
  // Remaining erase failures for each block, seeded from the info file on the first failing erase
  // of that block.
  std::map<uint32_t, long> erase_failures_left;
};

std::mutex g_mutex;
std::map<std::pair<dev_t, ino_t>, DevState> g_states;

// A base prefix is honoured (0x for hex, a leading 0 for octal). Trailing characters, range errors
// and values above UINT32_MAX are rejected; for example, "12abc" fails because of its trailing
// letters.
bool parse_number(const std::string &text, uint64_t *out)
{
  if (text.empty())
    return false;
  char *end = nullptr;
  errno = 0;
  unsigned long long v = strtoull(text.c_str(), &end, 0);
  if (errno != 0 || *end != '\0' || v > UINT32_MAX)
    return false;
  *out = v;
  return true;
}

// Reads "<path>.mtdinfo". False when there is none or it is malformed.
bool load_flash(const std::string &path, Flash *flash)
{
  std::ifstream in(path + ".mtdinfo");
  if (!in)
    return false;
  bool size_given = false;
  std::string line;
  while (std::getline(in, line)) {
    // Text from '#' onward is dropped, and lines left without a key are skipped.
    line = line.substr(0, line.find('#'));
    std::istringstream words(line);
    std::string key, a, b;
    if (!(words >> key))
      continue;
    words >> a >> b;
    uint64_t n = 0, count = 0;
    if (key == "nobbt") {
      flash->nobbt = true;
    } else if (key == "mount") {
      flash->mount = a;
    } else if (!parse_number(a, &n)) {
      return false;
    } else if (key == "erasesize") {
      flash->erasesize = static_cast<uint32_t>(n);
    } else if (key == "writesize") {
      flash->writesize = static_cast<uint32_t>(n);
    } else if (key == "size") {
      flash->size = static_cast<uint32_t>(n);
      size_given = true;
    } else if (key == "bad") {
      flash->bad.insert(static_cast<uint32_t>(n));
    } else if (key == "ecc") {
      flash->ecc.insert(static_cast<uint32_t>(n));
    } else if (key == "erasefail") {
      // A missing or unparsable count gives -1, which fails every time; a count of 0 never fails.
      flash->erasefail[static_cast<uint32_t>(n)] =
          (!b.empty() && parse_number(b, &count)) ? static_cast<long>(count) : -1;
    } else {
      return false;
    }
  }
  // Without a size line, the partition is as large as the device file.
  if (!size_given) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || st.st_size > UINT32_MAX)
      return false;
    flash->size = static_cast<uint32_t>(st.st_size);
  }
  return true;
}

bool fd_path(int fd, std::string *path)
{
  char link[64];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char target[4096];
  // readlink does not terminate the buffer, so the returned length sets the string.
  ssize_t n = readlink(link, target, sizeof target - 1);
  if (n <= 0)
    return false;
  path->assign(target, static_cast<size_t>(n));
  return true;
}

// Rounds down to the start of the erase block: with erasesize 0x1000, offset 0x1007 gives 0x1000.
// This needs a nonzero erasesize, which mtd_dev_ioctl checks.
uint32_t block_of(const Flash &flash, uint64_t offset)
{
  return static_cast<uint32_t>(offset - offset % flash.erasesize);
}

int fail(int err)
{
  errno = err;
  return -1;
}

int get_info(const Flash &flash, mtd_info_user *info)
{
  *info = mtd_info_user{};
  info->type = MTD_NANDFLASH;
  info->flags = MTD_CAP_NANDFLASH;
  info->size = flash.size;
  info->erasesize = flash.erasesize;
  info->writesize = flash.writesize;
  // The spare-area size is fixed at 64, whatever the info file says.
  info->oobsize = 64;
  return 0;
}

int get_bad_block(const Flash &flash, const loff_t *offset)
{
  // On a flash without a table, the call fails before the offset is even checked.
  if (flash.nobbt)
    return fail(EOPNOTSUPP);
  if (*offset < 0 || static_cast<uint64_t>(*offset) >= flash.size)
    return fail(EINVAL);
  return flash.bad.count(block_of(flash, static_cast<uint64_t>(*offset))) ? 1 : 0;
}

int erase(int fd, const Flash &flash, DevState &state, const erase_info_user *range)
{
  // Computed in 64 bits so that start plus length cannot wrap.
  uint64_t end = static_cast<uint64_t>(range->start) + range->length;
  if (range->length == 0 || range->start % flash.erasesize || range->length % flash.erasesize ||
      end > flash.size)
    return fail(EINVAL);
  std::vector<unsigned char> ones(flash.erasesize, 0xFF);
  for (uint64_t at = range->start; at < end; at += flash.erasesize) {
    auto failing = flash.erasefail.find(static_cast<uint32_t>(at));
    if (failing != flash.erasefail.end()) {
      // emplace keeps any existing budget, so a budget seeded on an earlier call keeps counting
      // down, while -1 never reaches zero. Example: with erasefail 0x2000 1 the first erase of
      // that block fails, the budget drops to 0, and the next erase succeeds.
      auto left = state.erase_failures_left.emplace(failing->first, failing->second).first;
      if (left->second != 0) {
        if (left->second > 0)
          left->second--;
        // Blocks earlier in the same range have already been erased by the time this failure
        // returns.
        return fail(EIO);
      }
    }
    if (pwrite(fd, ones.data(), ones.size(), static_cast<off_t>(at)) !=
        static_cast<ssize_t>(ones.size()))
      return -1;
  }
  return 0;
}

int get_ecc_stats(int fd, const Flash &flash, DevState &state, mtd_ecc_stats *stats)
{
  off_t at = lseek(fd, 0, SEEK_CUR);
  if (at < 0)
    return -1;
  uint64_t pos = static_cast<uint64_t>(at);
  // Counts only when the offset sits exactly at the end of a block listed as ecc, that is, just
  // after reading that block. Example: with ecc 0x1000 and erasesize 0x1000, the counter rises at
  // offset 0x2000 but not at 0x1000.
  bool after_ecc_block = pos >= flash.erasesize && pos % flash.erasesize == 0 &&
                         flash.ecc.count(static_cast<uint32_t>(pos - flash.erasesize));
  // Leaving that position forgets the last count, so reading the block again counts again.
  if (!after_ecc_block)
    state.ecc_counted_at = -1;
  else if (state.ecc_counted_at != at) {
    state.ecc_failed++;
    state.ecc_counted_at = at;
  }
  *stats = mtd_ecc_stats{};
  stats->failed = state.ecc_failed;
  stats->badblocks = static_cast<uint32_t>(flash.bad.size());
  return 0;
}

}  // namespace

int mtd_dev_ioctl(int fd, unsigned long request, void *arg)
{
  std::string path;
  struct stat st;
  // A bad descriptor gives EBADF. A file with no usable info file, including one without an
  // erasesize, gives ENOTTY before the argument is checked.
  if (fd < 0 || fstat(fd, &st) != 0)
    return fail(EBADF);
  Flash flash;
  if (!fd_path(fd, &path) || !load_flash(path, &flash) || flash.erasesize == 0)
    return fail(ENOTTY);
  if (!arg)
    return fail(EFAULT);

  // Held for the whole request, including the file writes of an erase.
  std::lock_guard<std::mutex> lock(g_mutex);
  DevState &state = g_states[{st.st_dev, st.st_ino}];
  switch (request) {
    case MEMGETINFO:
      return get_info(flash, static_cast<mtd_info_user *>(arg));
    case MEMERASE:
      return erase(fd, flash, state, static_cast<const erase_info_user *>(arg));
    case MEMGETBADBLOCK:
      return get_bad_block(flash, static_cast<const loff_t *>(arg));
    case ECCGETSTATS:
      return get_ecc_stats(fd, flash, state, static_cast<mtd_ecc_stats *>(arg));
    default:
      return fail(ENOTTY);
  }
}

int mtd_dev_mount(const char *source, const char *target, const char *fstype, unsigned long flags,
                  const void *)
{
  // Source and target must both exist and the target must be a directory; fstype is only checked
  // for null.
  if (!source || !target || !fstype)
    return fail(EFAULT);
  struct stat st;
  if (stat(source, &st) != 0)
    return -1;
  if (stat(target, &st) != 0)
    return -1;
  if (!S_ISDIR(st.st_mode))
    return fail(ENOTDIR);
  Flash flash;
  // The result is ignored: without an info file, the default mode rw applies.
  load_flash(source, &flash);
  if (flash.mount == "rw")
    return 0;
  if (flash.mount == "ro")
    return (flags & MS_RDONLY) ? 0 : fail(EROFS);
  // Any other mode, such as none, refuses every mount.
  return fail(EINVAL);
}
