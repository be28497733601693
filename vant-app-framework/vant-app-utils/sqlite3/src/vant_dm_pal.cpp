#include "vant_dm_pal.h"

#include <vector>

#include "vant_dm_db.h"
#include "vant_dm_journal.h"
#include "vant_dm_undo.h"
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
  std::vector<dm_db_saved_row> primary_before, backup_before;
  if (dm_write_state_rows(rows, count, DM_WRITE_PRIMARY_BEGUN) < 0 ||
      dm_write_db_rows(dm_sqlite_primary_path(), rows, count, &primary_before) < 0)
    return -1;
  const bool backup_written =
      dm_write_state_rows(rows, count, DM_WRITE_BACKUP_BEGUN) >= 0 &&
      dm_write_db_rows(dm_sqlite_backup_path(), rows, count, &backup_before) >= 0;
  if (backup_written && dm_write_state_rows(rows, count, DM_WRITE_DONE) >= 0)
    return 0;
  // The write is refused after the primary took it: both copies get back what they held, so that
  // neither a read now nor the repair at the next start (which copies the primary's rows into the
  // backup at 101) brings the refused values back. The backup first: a crash between the two
  // leaves the new values in the primary, which the repair then completes; a crash inside either
  // leaves that copy all old or all new.
  if (backup_written && dm_restore_db_rows(dm_sqlite_backup_path(), backup_before) != 0)
    VANT_LOG(VANT_LOG_ERR, "refused write not undone in the backup\n");
  if (dm_restore_db_rows(dm_sqlite_primary_path(), primary_before) != 0)
    VANT_LOG(VANT_LOG_ERR, "refused write not undone in the primary\n");
  return -1;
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
