#include "vant_dm_pal.h"

#include "vant_dm_db.h"
#include "vant_dm_journal.h"
#include "vant_log.h"

namespace {

bool try_backup(int rc)
{
  return rc == DM_DB_NO_TABLE || rc == DM_DB_CANNOT_OPEN || rc == DM_DB_BAD_CHECK;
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
  if (dm_write_state_rows(rows, count, DM_WRITE_PRIMARY_BEGUN) < 0 ||
      dm_write_db_rows(dm_sqlite_primary_path(), rows, count) < 0 ||
      dm_write_state_rows(rows, count, DM_WRITE_BACKUP_BEGUN) < 0 ||
      dm_write_db_rows(dm_sqlite_backup_path(), rows, count) < 0 ||
      dm_write_state_rows(rows, count, DM_WRITE_DONE) < 0)
    return -1;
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
