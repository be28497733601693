#include "vant_dm_pal.h"

#include <cstring>
#include <string>
#include <vector>

#include "vant_dm_conn.h"
#include "vant_dm_db.h"
#include "vant_dm_journal.h"
#include "vant_log.h"

namespace {

const char kBackupSchema[] = "backup";
const char kJournalSchema[] = "journal";

bool try_backup(int rc)
{
  return rc == DM_DB_NO_TABLE || rc == DM_DB_CANNOT_OPEN || rc == DM_DB_BAD_CHECK;
}

// Attaches the file at path to db under schema. True when attached; false logged.
bool attach(sqlite3 *db, const char *path, const char *schema)
{
  const std::string text = std::string("attach database ?1 as ") + schema;
  dm_db_stmt st(db, text.c_str());
  if (st.ok() && sqlite3_bind_text(st.st, 1, path, -1, SQLITE_STATIC) == SQLITE_OK &&
      sqlite3_step(st.st) == SQLITE_DONE)
    return true;
  VANT_LOG(VANT_LOG_ERR, "attach %s failed: %s\n", path, sqlite3_errmsg(db));
  return false;
}

// Both copies and the journal's record of the write in one transaction. SQLite commits the three
// files together through a super-journal beside the primary only while every one of them is in a
// rollback-journal mode: a file in WAL commits on its own, before or after the others. So each is
// put back to the rollback journal first (an outside tool may have switched it to WAL), and the
// write is refused when one cannot be. Then after a failure, a full partition or a crash the three
// hold all of the write or none of it: nothing is left to undo, which on a full partition could
// fail in turn.
int write_copies(const dm_db_row *rows, size_t count)
{
  dm_db_conn conn(dm_sqlite_primary_path());
  if (!conn.ok()) {
    VANT_LOG(VANT_LOG_ERR, "sqlite3_open failed: %s\n", conn.errmsg());
    return DM_DB_CANNOT_OPEN;
  }
  if (!attach(conn.db, dm_sqlite_backup_path(), kBackupSchema) ||
      !attach(conn.db, dm_sqlite_state_path(), kJournalSchema))
    return DM_DB_CANNOT_OPEN;
  for (const char *schema : {"main", kBackupSchema, kJournalSchema})
    if (!dm_db_use_rollback_journal(conn.db, schema))
      return -1;
  dm_db_txn txn(conn.db);
  if (!txn.open) {
    VANT_LOG(VANT_LOG_ERR, "double write not begun: %s\n", conn.errmsg());
    return -1;
  }
  if (dm_put_db_rows(conn.db, "main", rows, count) != 0 ||
      dm_put_db_rows(conn.db, kBackupSchema, rows, count) != 0 ||
      dm_put_state_rows(conn.db, kJournalSchema, rows, count, DM_WRITE_DONE) != 0)
    return -1;
  if (!txn.commit()) {
    VANT_LOG(VANT_LOG_ERR, "%d step failed rc: %d\n", __LINE__, sqlite3_errcode(conn.db));
    return -1;
  }
  return 0;
}

// The whole value of the item as a read takes it: from the primary, or from the backup when the
// primary cannot answer. Its length, or the negative result.
int read_value(const char *table, const char *key, std::vector<unsigned char> *value)
{
  int rc = dm_read_db_value(dm_sqlite_primary_path(), table, key, value);
  if (try_backup(rc))
    rc = dm_read_db_value(dm_sqlite_backup_path(), table, key, value);
  return rc;
}

// True when every row reads as written. SQLite may report a commit failed after it stood (the
// super-journal removed, the error of its removal reported): the caller then hears of a write
// that reads, and after a restart applies, as done.
bool reads_as_written(const dm_db_row *rows, size_t count)
{
  for (size_t i = 0; i < count; i++) {
    std::vector<unsigned char> value;
    const dm_db_row &row = rows[i];
    if (read_value(row.table, row.key, &value) != row.length ||
        memcmp(value.data(), row.data, static_cast<size_t>(row.length)) != 0)
      return false;
  }
  return true;
}

}  // namespace

int dm_pal_write(const char *item_table, int32_t id, const char *item_key, int32_t type,
                 const void *data, int32_t length)
{
  const dm_db_row row = {item_table, id, item_key, type, data, length};
  return dm_pal_write_rows(&row, 1);
}

int dm_pal_write_rows(const dm_db_row *rows, size_t count)
{
  if (!dm_rows_sound(rows, count, DM_ROWS_STORABLE, "dm_pal_write"))
    return -1;
  if (write_copies(rows, count) == 0)
    return 0;
  if (!reads_as_written(rows, count))
    return -1;
  VANT_LOG(VANT_LOG_ERR, "write reported failed, yet stored\n");
  return 0;
}

int dm_pal_read(const char *item_table, const char *item_key, void *buffer, int32_t size)
{
  if (!item_table || !item_key || !buffer || size <= 0) {
    VANT_LOG(VANT_LOG_ERR, "%s NULL\n", __func__);
    return -1;
  }
  int rc = dm_read_db_checked(dm_sqlite_primary_path(), item_table, item_key, buffer, size);
  VANT_LOG(VANT_LOG_DEBUG, "rd ret  %d \n", rc);
  if (!try_backup(rc))
    return rc;
  return dm_read_db_checked(dm_sqlite_backup_path(), item_table, item_key, buffer, size);
}

int dm_pal_read_by_key(const char *item_table, const char *item_key, void *buffer, int32_t size)
{
  if (!item_table || !item_key || !buffer) {
    VANT_LOG(VANT_LOG_ERR, "%s param NULL\n", __func__);
    return -3;
  }
  return dm_pal_read(item_table, item_key, buffer, size);
}
