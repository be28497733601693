/*
 * Records what each row's table and key held before a write, inside the caller's write
 * transaction, and later puts that back in a store reopened by path, all in one transaction.
 * dm_save_rows gives each row one saved record through save_row. save_row first checks whether the
 * table exists, then copies the five columns of the keyed row. dm_restore_db_rows replays each
 * record through restore_row. It drops a table that was absent, deletes a key that was absent, or
 * else rewrites the saved columns.
 */
#include "vant_dm_undo.h"

#include "vant_abort.h"
#include "vant_dm_conn.h"
#include "vant_dm_row.h"
#include "vant_log.h"

namespace {

const char kHasTable[] = "select 1 from sqlite_master where type='table' and name=?1 collate nocase";
const char kSelectColumns[] = "select id,type,len,crc,value from %s where key=?1 limit 1";
const int kColumns = 5;

// True when db has the table; false also when that cannot be told (logged in *failed).
bool has_table(sqlite3 *db, const char *table, bool *failed)
{
  dm_db_stmt st(db, kHasTable);
  // A failed prepare becomes SQLITE_ERROR, so the branch below sets *failed. A bind error skips
  // the step.
  int rc = st.ok() ? sqlite3_bind_text(st.st, 1, table, -1, SQLITE_STATIC) : SQLITE_ERROR;
  if (rc == SQLITE_OK)
    rc = sqlite3_step(st.st);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
    VANT_LOG(VANT_LOG_ERR, "[%d] get table existence error: %s\n", __LINE__, sqlite3_errmsg(db));
    *failed = true;
  }
  // SQLITE_DONE means there is no such table: the result is false and *failed stays untouched.
  return rc == SQLITE_ROW;
}

int save_row(sqlite3 *db, const dm_db_row &row, dm_db_saved_row *out)
{
  out->table = row.table;
  out->key = row.key;
  bool failed = false;
  out->had_table = has_table(db, row.table, &failed);
  if (failed)
    return -1;
  // With no table, had_row stays false, so restore_row drops the table.
  if (!out->had_table)
    return 0;
  dm_db_stmt st;
  if (!dm_row_prepare_upgrading(db, st, dm_row_sql(kSelectColumns, row.table), row.table, row.key,
                                "[%d] sqlite3_prepare error, %d\n"))
    return -1;
  sqlite3_bind_text(st.st, 1, row.key, -1, SQLITE_STATIC);
  int rc = sqlite3_step(st.st);
  // The table exists but the key does not: had_row stays false, so restore_row deletes the key.
  if (rc == SQLITE_DONE)
    return 0;
  if (rc != SQLITE_ROW) {
    VANT_LOG(VANT_LOG_ERR, "sqlite3_step error %d\n", rc);
    return -1;
  }
  out->had_row = true;
  for (int i = 0; i < kColumns; i++) {
    // sqlite3_value_dup copies the value so it outlives the statement. The order follows
    // kSelectColumns: id, type, len, crc, value.
    out->columns.emplace_back(sqlite3_value_dup(sqlite3_column_value(st.st, i)), sqlite3_value_free);
    VANT_CHECK_ALLOC(out->columns.back().get());
  }
  return 0;
}

// Runs text (%s the table, ?1 the key if it has one) once. True when it ran.
bool run_keyed(sqlite3 *db, const char *text, const dm_db_saved_row &row)
{
  dm_db_stmt st(db, dm_row_sql(text, row.table.c_str()).c_str());
  // The drop text has no ?1, so a parameter count of 0 skips binding; the delete text binds the
  // key.
  if (st.ok() &&
      (sqlite3_bind_parameter_count(st.st) == 0 ||
       sqlite3_bind_text(st.st, 1, row.key.c_str(), -1, SQLITE_STATIC) == SQLITE_OK) &&
      sqlite3_step(st.st) == SQLITE_DONE)
    return true;
  VANT_LOG(VANT_LOG_ERR, "[%d] undo error, %s\n", __LINE__, sqlite3_errmsg(db));
  return false;
}

int restore_row(sqlite3 *db, const dm_db_saved_row &row)
{
  // The name is spliced into the SQL text through %s, so it is checked before any statement is
  // built.
  if (!dm_sqlite_valid_table_name(row.table.c_str()))
    return -1;
  if (!row.had_table)
    return run_keyed(db, "drop table if exists %s", row) ? 0 : -1;
  if (!row.had_row)
    return run_keyed(db, "delete from %s where key=?1", row) ? 0 : -1;
  return dm_row_put(db, row.table.c_str(), row.key.c_str(), kDmItemRowForms, [&](sqlite3_stmt *st) {
    int rc = SQLITE_OK;
    for (int i = 0; i < kColumns && rc == SQLITE_OK; i++)
      rc = sqlite3_bind_value(st, i + 2, row.columns[static_cast<size_t>(i)].get());
    return rc;
  });
}

}  // namespace

int dm_save_rows(sqlite3 *db, const dm_db_row *rows, size_t count,
                 std::vector<dm_db_saved_row> *out)
{
  out->clear();
  // Each row gets its own slot before the loop. On a failure at row i, the later slots keep their
  // defaults.
  out->resize(count);
  for (size_t i = 0; i < count; i++)
    if (save_row(db, rows[i], &(*out)[i]) != 0)
      return -1;
  return 0;
}

int dm_restore_db_rows(const char *path, const std::vector<dm_db_saved_row> &saved)
{
  dm_db_conn conn(path);
  if (!conn.ok()) {
    VANT_LOG(VANT_LOG_ERR, "sqlite3_open failed: %s\n", conn.errmsg());
    return DM_DB_CANNOT_OPEN;
  }
  // Every restore_row shares this transaction, and the commit below runs only after all rows
  // succeeded.
  dm_db_txn txn(conn.db);
  if (!txn.open) {
    VANT_LOG(VANT_LOG_ERR, "[%d] undo error, %s\n", __LINE__, conn.errmsg());
    return -1;
  }
  for (const dm_db_saved_row &row : saved)
    if (restore_row(conn.db, row) != 0)
      return -1;
  if (!txn.commit()) {
    VANT_LOG(VANT_LOG_ERR, "%d step failed rc: %d\n", __LINE__, sqlite3_errcode(conn.db));
    return -1;
  }
  return 0;
}
