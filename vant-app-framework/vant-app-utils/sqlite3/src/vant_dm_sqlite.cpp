#include "vant_dm_sqlite.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "vant_dm_busy.h"
#include "vant_dm_clean.h"
#include "vant_dm_conn.h"
#include "vant_dm_db.h"
#include "vant_dm_def_db.h"
#include "vant_dm_file_copy.h"
#include "vant_dm_journal.h"
#include "vant_dm_pal.h"
#include "vant_log.h"

namespace {

std::atomic<bool> g_registered{false};

vant_dm_item_locator g_ver_locator = {DM_SQLITE_VER_TABLE, DM_SQLITE_VER_KEY, 0};

// Set when the start's check of the store could not be done because a file stayed busy; under the
// backend mutex.
bool g_check_pending = false;

enum class file_state { sound, damaged, busy };

bool busy_code(int rc)
{
  rc &= 0xff;
  return rc == SQLITE_BUSY || rc == SQLITE_LOCKED;
}

// What the check of a file finds. A missing file is sound: copies are made by the next write.
// A file another process holds locked past the wait is busy: it may be as sound as ever, and is
// left as it is.
file_state check_file(const char *path)
{
  struct stat st;
  if (stat(path, &st) != 0)
    return file_state::sound;
  // Read-write: a copy left by a crash inside a write is rolled back from its own hot journal,
  // as any later open would do; read-only it would fail its check and be taken for damaged.
  dm_db_conn conn(path, SQLITE_OPEN_READWRITE);
  int rc = conn.rc;
  if (conn.ok()) {
    dm_db_stmt check(conn.db, "pragma quick_check");
    rc = check.ok() ? sqlite3_step(check.st) : check.rc;
    if (rc == SQLITE_ROW) {
      const unsigned char *result = sqlite3_column_text(check.st, 0);
      return result && strcmp(reinterpret_cast<const char *>(result), "ok") == 0
                 ? file_state::sound
                 : file_state::damaged;
    }
  }
  if (!busy_code(rc))
    return file_state::damaged;
  VANT_LOG(VANT_LOG_ERR, "database %s busy, left as it is\n", path);
  return file_state::busy;
}

// A copy that is not a database any more (a stray write, a torn page) would fail every later
// write of every item, so that no setting could be changed again: at start it is replaced by the
// other copy when that one is sound. With both damaged nothing is touched; nor is a copy beside
// one that is busy, which may be in the middle of a write.
void repair_damaged_copy(void)
{
  const char *primary = dm_sqlite_primary_path();
  const char *backup = dm_sqlite_backup_path();
  const file_state primary_state = check_file(primary);
  const file_state backup_state = check_file(backup);
  const char *from = nullptr, *to = nullptr;
  if (primary_state == file_state::damaged && backup_state == file_state::sound &&
      access(backup, F_OK) == 0) {
    from = backup;
    to = primary;
  } else if (backup_state == file_state::damaged && primary_state == file_state::sound &&
             access(primary, F_OK) == 0) {
    from = primary;
    to = backup;
  }
  if (!from) {
    if (primary_state == file_state::damaged || backup_state == file_state::damaged)
      VANT_LOG(VANT_LOG_ERR, "database damaged, no sound copy to restore from\n");
    return;
  }
  // A journal beside the damaged copy holds pages of the old file: played into the new one at its
  // next open, it would break it.
  unlink((std::string(to) + "-journal").c_str());
  if (dm_copy_file(from, to))
    VANT_LOG(VANT_LOG_ERR, "database %s damaged, restored from %s\n", to, from);
  else
    VANT_LOG(VANT_LOG_ERR, "database %s damaged, restore from %s failed\n", to, from);
}

// A journal that is no longer a sound database would fail every later write, which attaches it,
// so that no setting could be changed again: at start it is replaced by a new one, made by the
// next write. It only records the last write, which the copies hold whole or not at all; the
// copies stay as they are.
void replace_damaged_journal(void)
{
  const char *journal = dm_sqlite_state_path();
  if (check_file(journal) != file_state::damaged)
    return;
  // Its own rollback journal goes too. SQLite would not play it into the new file: beside a
  // database that is empty or missing it takes a journal for a remnant and deletes it at the
  // first open. This only spares that step.
  const std::string hot = std::string(journal) + "-journal";
  if ((unlink(journal) == 0 || errno == ENOENT) && (unlink(hot.c_str()) == 0 || errno == ENOENT))
    VANT_LOG(VANT_LOG_ERR, "journal %s damaged, a new one is started\n", journal);
  else
    VANT_LOG(VANT_LOG_ERR, "journal %s damaged, not removed: %s\n", journal, strerror(errno));
}

// Start of the backend, under the mutex: the version row decides what the files need. True when
// a file stayed busy so that the version could not be read or the repair of a write an earlier
// build cut short could not be done; nothing is decided or written on a guess then.
bool check_store(void)
{
  const unsigned given_up = dm_busy_given_up();
  uint32_t stored = 0;
  int rc = dm_pal_read(DM_SQLITE_VER_TABLE, DM_SQLITE_VER_KEY, &stored, sizeof stored);
  if (rc <= 0 && dm_busy_given_up() != given_up)
    return true;
  if (rc > 0) {
    const int32_t have = static_cast<int32_t>(stored);
    const int32_t want = DM_SQLITE_VERSION;
    if (have == want) {
      VANT_LOG(VANT_LOG_DEBUG, "sqlite_ver & database_ver is same\n");
      const unsigned before_repair = dm_busy_given_up();
      if (dm_sqlite_check_database() != 0 && dm_busy_given_up() != before_repair)
        return true;
    } else if (have == 0) {
      VANT_LOG(VANT_LOG_DEBUG, "database no update_cb ,clean db\n");
    } else if (have < want) {
      VANT_LOG(VANT_LOG_DEBUG, "sqlite_ver update to new,database is old\n");
    } else {
      VANT_LOG(VANT_LOG_DEBUG, "sqlite_ver rollback to old,database is new\n");
    }
    return false;
  }
  switch (rc) {
  case DM_DB_NO_TABLE: {
    VANT_LOG(VANT_LOG_DEBUG, "database no ver_num\n");
    const uint32_t version = DM_SQLITE_VERSION;
    if (dm_pal_write(DM_SQLITE_VER_TABLE, DM_SQLITE_VER_ID, DM_SQLITE_VER_KEY, VANT_DM_TYPE_INT32,
                     &version, sizeof version) != 0)
      VANT_LOG(VANT_LOG_DEBUG, "database wr ver_num fail\n");
    break;
  }
  case DM_DB_NO_ROW:
    VANT_LOG(VANT_LOG_DEBUG, "database other err\n");
    break;
  default:  // a copy cannot be opened, or both fail their check: left as they are
    VANT_LOG(VANT_LOG_DEBUG, "database bad err,clean db\n");
    break;
  }
  return false;
}

// The start's check, when a busy file held it up, is done before the next write: that write would
// otherwise replace the journal's record of a write the check has to finish. False while a file
// still holds it up; the write would find the file busy too.
bool start_check_done(void)
{
  if (!g_check_pending)
    return true;
  if (check_store()) {
    VANT_LOG(VANT_LOG_ERR, "write refused: the store is busy, its start check is not done\n");
    return false;
  }
  VANT_LOG(VANT_LOG_WARN, "start check of the store done\n");
  g_check_pending = false;
  return true;
}

}  // namespace

std::mutex &dm_sqlite_mutex(void)
{
  static std::mutex mutex;
  return mutex;
}

vant_dm_item_locator *dm_sqlite_ver_locator(void)
{
  return &g_ver_locator;
}

void sqlite_reg(vant_dm_ops *ops)
{
  VANT_LOG(VANT_LOG_DEBUG, "sqlite_reg\n");
  if (!ops)
    return;
  ops->write = dm_sqlite_write;
  ops->read = dm_sqlite_read;
  ops->clean = dm_sqlite_clean;
  ops->def_write = dm_sqlite_def_write;
  ops->def_read = dm_sqlite_def_read;
  ops->ver_read = dm_sqlite_ver_read;
  ops->def_ver_read = dm_sqlite_def_ver_read;
  ops->write_items = dm_sqlite_write_items;
  if (g_registered.exchange(true)) {
    VANT_LOG(VANT_LOG_DEBUG, "sqlite_already reg\n");
    return;
  }
  std::lock_guard<std::mutex> lock(dm_sqlite_mutex());
  dm_start_wait wait;
  repair_damaged_copy();
  replace_damaged_journal();
  g_check_pending = check_store();
  if (g_check_pending)
    VANT_LOG(VANT_LOG_ERR, "store busy, its start check is done before the next write\n");
}

int dm_sqlite_write(vant_dm_item_id id, vant_dm_item_locator *loc, const void *data,
                    int32_t length)
{
  if (!loc)
    return -1;
  std::lock_guard<std::mutex> lock(dm_sqlite_mutex());
  if (!start_check_done())
    return -1;
  VANT_LOG(VANT_LOG_DEBUG, "tab:%s, key:%s \n", loc->item_table, loc->item_key);
  return dm_pal_write(loc->item_table, static_cast<int32_t>(id), loc->item_key, loc->type, data,
                      length);
}

int dm_sqlite_write_items(const vant_dm_item_value *items, int32_t count)
{
  if (!items || count <= 0)
    return -1;
  std::vector<dm_db_row> rows;
  for (int32_t i = 0; i < count; i++) {
    const vant_dm_item_value &item = items[i];
    if (!item.loc)
      return -1;
    rows.push_back({item.loc->item_table, static_cast<int32_t>(item.id), item.loc->item_key,
                    item.loc->type, item.data, item.length});
  }
  std::lock_guard<std::mutex> lock(dm_sqlite_mutex());
  if (!start_check_done())
    return -1;
  for (const dm_db_row &row : rows)
    VANT_LOG(VANT_LOG_DEBUG, "tab:%s, key:%s \n", row.table, row.key);
  return dm_pal_write_rows(rows.data(), rows.size());
}

int dm_sqlite_read(vant_dm_item_id, vant_dm_item_locator *loc, void *buffer, int32_t size)
{
  if (!loc)
    return -1;
  std::lock_guard<std::mutex> lock(dm_sqlite_mutex());
  VANT_LOG(VANT_LOG_DEBUG, "tab:%s, key:%s \n", loc->item_table, loc->item_key);
  return dm_pal_read(loc->item_table, loc->item_key, buffer, size);
}

int dm_sqlite_ver_read(void *buffer)
{
  if (!buffer)
    return -1;
  std::lock_guard<std::mutex> lock(dm_sqlite_mutex());
  return dm_pal_read(DM_SQLITE_VER_TABLE, DM_SQLITE_VER_KEY, buffer, 4);
}

int dm_pal_check_db_exist(void)
{
  if (access(dm_sqlite_primary_path(), F_OK) == 0 && access(dm_sqlite_backup_path(), F_OK) == 0) {
    VANT_LOG(VANT_LOG_WARN, "config && configbak all exist\n");
    return 0;
  }
  return -1;
}
