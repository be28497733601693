/*
 * Creates a directory and its missing parents by copying the path into a 512-byte buffer, dropping
 * one trailing slash, then cutting the copy at each later '/' in turn so that mkdir runs on every
 * prefix before it runs on the whole path.
 */
#include "vant_dir.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "vant_log.h"
#include "vant_utf8.h"

namespace {

bool make_one(const char *dir, mode_t mode)
{
  // EEXIST counts as success, even when the existing entry is a plain file.
  return mkdir(dir, mode) == 0 || errno == EEXIST;
}

}  // namespace

int dir_make_path(const char *path, mode_t mode)
{
  if (!path)
    return -1;
  char work[512];
  size_t len = 0;
  if (vant_utf8_safe_copy(work, path, sizeof work, &len) != 0) {
    VANT_LOG(VANT_LOG_ERR, "Directory path overflowed.\n");
    return -1;
  }
  if (len > 0 && work[len - 1] == '/')
    work[--len] = '\0';

  // The first character is skipped so that a leading '/' never makes an empty name.
  for (size_t i = 1; i < len; i++) {
    if (work[i] != '/')
      continue;
    work[i] = '\0';
    bool ok = make_one(work, mode);
    work[i] = '/';
    if (!ok) {
      VANT_LOG(VANT_LOG_ERR, "Could not create directory '%s'.\n", path);
      return -1;
    }
  }
  if (!make_one(work, mode)) {
    VANT_LOG(VANT_LOG_ERR, "Could not create directory '%s'.\n", path);
    return -1;
  }
  return 0;
}
