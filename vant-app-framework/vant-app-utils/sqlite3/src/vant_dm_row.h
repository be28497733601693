// Row reads and writes keyed by "key", shared by the store's copies and the default-item database.
// Table names come in checked (dm_sqlite_valid_table_name); keys and values are bound.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "vant_dm_conn.h"
#include "vant_dm_db.h"
#include "vant_log.h"

// format with the table name put in for its %s.
inline std::string dm_row_sql(const char *format, const char *table)
{
  char text[512];
  snprintf(text, sizeof text, format, table);
  return text;
}

// Prepares text; when that fails for a table of an older schema, adds its columns and tries once
// more. error_format logs a failed prepare ("...%d...%d": line, result).
inline bool dm_row_prepare_upgrading(sqlite3 *db, dm_db_stmt &st, const std::string &text,
                                     const char *table, const char *key, const char *error_format)
{
  if (st.prepare(db, text.c_str()))
    return true;
  VANT_LOG(VANT_LOG_ERR, error_format, __LINE__, st.rc);
  if (alter_table_add_column(db, table, key) != 0) {
    VANT_LOG(VANT_LOG_ERR, "alter_table_add_column failed\n");
    return false;
  }
  if (st.prepare(db, text.c_str()))
    return true;
  VANT_LOG(VANT_LOG_ERR, error_format, __LINE__, st.rc);
  return false;
}

// Runs select (%s for the table, ?1 the key; the value, then an integer) and hands the row's
// value and integer to use(value, length, number). The result of use(); DM_DB_NO_ROW (no row,
// empty value, bad argument: func names the caller), DM_DB_NO_TABLE or DM_DB_CANNOT_OPEN (also
// when the file fails while being read: the caller may ask another copy).
template <typename Use>
int dm_row_read(const char *func, const char *path, const char *table, const char *key,
                const char *select, Use use)
{
  if (!path || !dm_sqlite_valid_table_name(table) || !key) {
    VANT_LOG(VANT_LOG_ERR, "%s NULL\n", func);
    return DM_DB_NO_ROW;
  }
  dm_db_conn conn(path);
  if (!conn.ok()) {
    VANT_LOG(VANT_LOG_ERR, "sqlite3_open failed: %s\n", conn.errmsg());
    return DM_DB_CANNOT_OPEN;
  }
  dm_db_stmt st(conn.db, dm_row_sql(select, table).c_str());
  if (!st.ok()) {
    VANT_LOG(VANT_LOG_ERR, "[%d] sqlite3_prepare error, %d\n", __LINE__, st.rc);
    return DM_DB_NO_TABLE;
  }
  sqlite3_bind_text(st.st, 1, key, -1, SQLITE_STATIC);
  int rc = sqlite3_step(st.st);
  if (rc != SQLITE_ROW) {
    VANT_LOG(VANT_LOG_ERR, "sqlite3_step error %d\n", rc);
    return rc == SQLITE_DONE ? DM_DB_NO_ROW : DM_DB_CANNOT_OPEN;
  }
  const void *value = sqlite3_column_blob(st.st, 0);
  int length = sqlite3_column_bytes(st.st, 0);
  if (!value || length <= 0)
    return DM_DB_NO_ROW;
  return use(static_cast<const unsigned char *>(value), length,
             static_cast<int32_t>(sqlite3_column_int(st.st, 1)));
}

// One way to store a row: its SQL (%s for the table, ?1 the key) and how its failures are logged
// ("...%d...%d": line, result).
struct dm_row_form {
  const char *text;
  const char *prepare_error;
  const char *bind_error;
};

// The ways to store an item row of a copy (bound: ?1 key, ?2 id, ?3 type, ?4 len, ?5 crc, ?6
// value).
inline constexpr dm_row_form kDmItemRowForms[2] = {
    {"update %s set id=?2, type=?3, len=?4, crc=?5, value=?6 where key=?1",
     "[%d] sqlite3_prepare error, rc: %d\n", "[%d] bind_blob error, rc: %d\n"},
    {"insert into %s (id, key, type, len, crc, value) values(?2, ?1, ?3, ?4, ?5, ?6)",
     "[%d] sqlite3_prepare error, %d\n", "[%d] bind_blob error, %d\n"},
};

// Updates the key's row in place, or inserts it when there is none (forms: the update, then the
// insert), inside the caller's transaction. bind(stmt) binds every parameter but the key and gives
// the result of the blob's bind. 0, or -1 with the failure logged.
template <typename Bind>
int dm_row_put(sqlite3 *db, const char *table, const char *key, const dm_row_form (&forms)[2],
               Bind bind)
{
  for (const dm_row_form &form : forms) {
    dm_db_stmt st;
    if (!dm_row_prepare_upgrading(db, st, dm_row_sql(form.text, table), table, key,
                                  form.prepare_error))
      return -1;
    sqlite3_bind_text(st.st, 1, key, -1, SQLITE_STATIC);
    int rc = bind(st.st);
    if (rc != SQLITE_OK) {
      VANT_LOG(VANT_LOG_ERR, form.bind_error, __LINE__, rc);
      return -1;
    }
    rc = sqlite3_step(st.st);
    if (rc != SQLITE_DONE) {
      VANT_LOG(VANT_LOG_ERR, "%d step failed rc: %d\n", __LINE__, rc);
      return -1;
    }
    if (sqlite3_changes(db) > 0)
      break;
  }
  return 0;
}

// dm_row_put, then commits txn. 0, or -1 with the failure logged.
template <typename Bind>
int dm_row_upsert(sqlite3 *db, dm_db_txn &txn, const char *table, const char *key,
                  const dm_row_form (&forms)[2], Bind bind)
{
  if (dm_row_put(db, table, key, forms, bind) != 0)
    return -1;
  if (!txn.commit()) {
    VANT_LOG(VANT_LOG_ERR, "%d step failed rc: %d\n", __LINE__, sqlite3_errcode(db));
    return -1;
  }
  return 0;
}
