#include "vant_dm_clean.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include "vant_dm_db.h"
#include "vant_dm_file_copy.h"
#include "vant_dm_sqlite.h"
#include "vant_log.h"

namespace {

const char kBackupDir[] = "/mnt/vendor/nvdata/";
const size_t kKeptCopies = 3;

// A numbered copy: stem "YYYY-MM-DD_hh_mm_ss.db" and its one-digit number.
struct numbered_copy {
  std::string stem;
  int number;
  std::string name() const { return stem + std::to_string(number); }
  bool operator<(const numbered_copy &o) const
  {
    return number != o.number ? number < o.number : stem < o.stem;
  }
};

// The regular files of dir named "*.db1" to "*.db9", oldest (lowest number) first.
std::vector<numbered_copy> numbered_copies(const std::string &dir)
{
  std::vector<numbered_copy> copies;
  DIR *d = opendir(dir.c_str());
  if (!d)
    return copies;
  while (dirent *e = readdir(d)) {
    std::string name = e->d_name;
    size_t n = name.size();
    if (n < 4 || name[n - 1] < '1' || name[n - 1] > '9' || name.compare(n - 4, 3, ".db") != 0)
      continue;
    struct stat st;
    if (stat((dir + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
      continue;
    copies.push_back({name.substr(0, n - 1), name[n - 1] - '0'});
  }
  closedir(d);
  std::sort(copies.begin(), copies.end());
  return copies;
}

std::string time_stamp(void)
{
  time_t now = time(nullptr);
  struct tm tm;
  localtime_r(&now, &tm);
  char text[32];
  strftime(text, sizeof text, "%Y-%m-%d_%H_%M_%S", &tm);
  return text;
}

// Keeps the primary as the newest numbered copy; the oldest go once the copy is safely there.
// False when nothing could be kept.
bool keep_numbered_copy(void)
{
  const std::string dir = kBackupDir;
  const std::string partial = dir + ".config.db.copy";
  if (!dm_copy_file(dm_sqlite_primary_path(), partial.c_str())) {
    VANT_LOG(VANT_LOG_ERR, "backup copy failed: %s\n", strerror(errno));
    return false;
  }
  std::vector<numbered_copy> copies = numbered_copies(dir);
  while (copies.size() > kKeptCopies - 1) {
    unlink((dir + copies.front().name()).c_str());
    copies.erase(copies.begin());
  }
  for (size_t i = 0; i < copies.size(); i++) {
    numbered_copy moved = copies[i];
    moved.number = static_cast<int>(i) + 1;
    if (moved.number == copies[i].number)
      continue;
    VANT_LOG(VANT_LOG_DEBUG, "-----------------Get db name:%s-----------\n",
             copies[i].name().c_str());
    if (rename((dir + copies[i].name()).c_str(), (dir + moved.name()).c_str()) != 0) {
      VANT_LOG(VANT_LOG_ERR, "backup rename failed: %s\n", strerror(errno));
      unlink(partial.c_str());
      return false;
    }
  }
  const numbered_copy made = {time_stamp() + ".db", static_cast<int>(copies.size()) + 1};
  if (rename(partial.c_str(), (dir + made.name()).c_str()) != 0) {
    VANT_LOG(VANT_LOG_ERR, "backup rename failed: %s\n", strerror(errno));
    unlink(partial.c_str());
    return false;
  }
  return true;
}

// Removes a database file and a rollback journal left beside it. SQLite would not play such a
// journal into the next file of that name (beside an empty database it deletes it at the first
// open); it would only lie there until then.
bool remove_db(const char *path, const char *error_format)
{
  if (unlink(path) != 0) {
    VANT_LOG(VANT_LOG_ERR, error_format, strerror(errno));
    return false;
  }
  unlink((std::string(path) + "-journal").c_str());
  return true;
}

}  // namespace

const char *dm_sqlite_backup_dir(void)
{
  return kBackupDir;
}

int dm_sqlite_clean(int backup)
{
  VANT_LOG(VANT_LOG_DEBUG, "-----------------Get db num:%d---------------\n",
           static_cast<int>(numbered_copies(kBackupDir).size()));
  std::lock_guard<std::mutex> lock(dm_sqlite_mutex());
  if (backup) {
    if (!keep_numbered_copy())
      return -1;
  } else {
    VANT_LOG(VANT_LOG_DEBUG, "just clean database no need backup\n");
  }
  if (!remove_db(dm_sqlite_primary_path(), "unlink error: %s\n") ||
      !remove_db(dm_sqlite_backup_path(), "unlink bak error: %s\n") ||
      !remove_db(dm_sqlite_state_path(), "unlink state error: %s\n"))
    return -1;
  return 0;
}
