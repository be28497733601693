#include "vant_dm_def_db.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "vant_dm_conn.h"
#include "vant_dm_db.h"
#include "vant_dm_pal.h"
#include "vant_dm_sqlite.h"
#include "vant_log.h"

namespace {

char g_def_db_path[DM_DB_PATH_SIZE] = "/data/DefItems.db";

// Set once the version row has been written by the first default write of the process.
std::atomic<bool> g_def_ver_written{false};

const char kCreate[] =
    "create table if not exists %s (key text not null,type integer not null,len integer not "
    "null,value blob)";

std::string sql(const char *format, const char *table)
{
  char text[512];
  snprintf(text, sizeof text, format, table);
  return text;
}

// Prepares text; a table of an older schema gets its missing columns and one more try.
bool prepare_upgrading(sqlite3 *db, dm_db_stmt &st, const std::string &text, const char *table,
                       const char *key)
{
  if (st.prepare(db, text.c_str()))
    return true;
  VANT_LOG(VANT_LOG_ERR, "[%d] sqlite3_prepare error, %d\n", __LINE__, st.rc);
  if (alter_table_add_column(db, table, key) != 0) {
    VANT_LOG(VANT_LOG_ERR, "alter_table_add_column failed\n");
    return false;
  }
  if (st.prepare(db, text.c_str()))
    return true;
  VANT_LOG(VANT_LOG_ERR, "[%d] sqlite3_prepare error, %d\n", __LINE__, st.rc);
  return false;
}

}  // namespace

const char *dm_sqlite_def_db_path(void)
{
  return g_def_db_path;
}

int dm_read_def_db(const char *table, const char *key, int32_t *type, void *buffer, int32_t size)
{
  if (!dm_sqlite_valid_table_name(table) || !key || !type || !buffer || size <= 0) {
    VANT_LOG(VANT_LOG_ERR, "%s NULL\n", __func__);
    return DM_DB_NO_ROW;
  }
  dm_db_conn conn(g_def_db_path);
  if (!conn.ok()) {
    VANT_LOG(VANT_LOG_ERR, "sqlite3_open failed: %s\n", conn.errmsg());
    return DM_DB_CANNOT_OPEN;
  }
  dm_db_stmt st(conn.db, sql("select value,type from %s where key=?1 limit 1", table).c_str());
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
  int n = length < size ? length : size;
  memcpy(buffer, value, static_cast<size_t>(n));
  *type = sqlite3_column_int(st.st, 1);
  return n;
}

int dm_write_def_db(const char *table, const char *key, int32_t type, const void *data,
                    int32_t length)
{
  if (length < 0 || !dm_sqlite_valid_table_name(table) || !key || (!data && length > 0)) {
    VANT_LOG(VANT_LOG_ERR, "%s param invald\n", __func__);
    return -1;
  }
  dm_db_conn conn(g_def_db_path);
  if (!conn.ok()) {
    VANT_LOG(VANT_LOG_ERR, "sqlite3_open failed: %s\n", conn.errmsg());
    return DM_DB_CANNOT_OPEN;
  }
  dm_db_txn txn(conn.db);
  if (!txn.open ||
      sqlite3_exec(conn.db, sql(kCreate, table).c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
    VANT_LOG(VANT_LOG_ERR, "[%d] create table error, %s\n", __LINE__, conn.errmsg());
    return -1;
  }
  // Update the key's row in place; insert it when there is none.
  for (const char *form : {"update %s set type=?2, len=?3, value=?4 where key=?1",
                           "insert into %s (key, type, len, value) values(?1, ?2, ?3, ?4)"}) {
    dm_db_stmt st;
    if (!prepare_upgrading(conn.db, st, sql(form, table), table, key))
      return -1;
    sqlite3_bind_text(st.st, 1, key, -1, SQLITE_STATIC);
    sqlite3_bind_int(st.st, 2, type);
    sqlite3_bind_int(st.st, 3, length);
    // A zero-length default is an empty blob, not NULL.
    int rc = sqlite3_bind_blob(st.st, 4, data ? data : "", length, SQLITE_STATIC);
    if (rc != SQLITE_OK) {
      VANT_LOG(VANT_LOG_ERR, "[%d] bind_blob error, %d\n", __LINE__, rc);
      return -1;
    }
    rc = sqlite3_step(st.st);
    if (rc != SQLITE_DONE) {
      VANT_LOG(VANT_LOG_ERR, "%d step failed rc: %d\n", __LINE__, rc);
      return -1;
    }
    if (sqlite3_changes(conn.db) > 0)
      break;
  }
  if (!txn.commit()) {
    VANT_LOG(VANT_LOG_ERR, "%d step failed rc: %d\n", __LINE__, sqlite3_errcode(conn.db));
    return -1;
  }
  return 0;
}

int dm_sqlite_def_write(vant_dm_item_id, vant_dm_item_locator *loc,
                        const vant_dm_def_value *value, int32_t length)
{
  if (!loc)
    return -1;
  uint32_t word = 0;
  const void *data = nullptr;
  int32_t type = loc->type;
  switch (value ? type : VANT_DM_TYPE_NONE) {
  case VANT_DM_TYPE_INT8:
  case VANT_DM_TYPE_INT16:
  case VANT_DM_TYPE_INT32:
  case VANT_DM_TYPE_UINT32:
    // The bytes of the number itself: there are no more than four.
    word = value->number;
    data = &word;
    if (length > static_cast<int32_t>(sizeof word))
      length = sizeof word;
    break;
  case VANT_DM_TYPE_STRING:
    data = value->pointer;
    length = data ? static_cast<int32_t>(strlen(static_cast<const char *>(data))) : -1;
    break;
  case VANT_DM_TYPE_BLOB:
    data = value->pointer;
    if (!data)
      length = -1;
    break;
  default:
    type = VANT_DM_TYPE_NONE;
    length = -1;
    break;
  }
  int rc = dm_write_def_db(loc->item_table, loc->item_key, type, data, length);
  if (!g_def_ver_written.exchange(true)) {
    const uint32_t version = DM_SQLITE_VERSION;
    dm_write_def_db(DM_SQLITE_VER_TABLE, DM_SQLITE_VER_KEY, VANT_DM_TYPE_INT32, &version,
                    sizeof version);
  }
  return rc;
}

int dm_sqlite_def_read(vant_dm_item_id, vant_dm_item_locator *loc, void *buffer, int32_t size)
{
  if (!loc)
    return -1;
  int32_t type = 0;
  int rc = dm_read_def_db(loc->item_table, loc->item_key, &type, buffer, size);
  // Only a row found says what type the item has.
  if (rc > 0)
    loc->type = type;
  return rc;
}

int dm_sqlite_def_ver_read(void *buffer)
{
  if (!buffer)
    return -1;
  std::lock_guard<std::mutex> lock(dm_sqlite_mutex());
  int32_t type = 0;
  int rc = dm_read_def_db(DM_SQLITE_VER_TABLE, DM_SQLITE_VER_KEY, &type, buffer, 4);
  dm_sqlite_ver_locator()->type = type;
  return rc;
}

void sqlite_chk_db_ver_match(uint8_t *match)
{
  if (!match)
    return;
  std::lock_guard<std::mutex> lock(dm_sqlite_mutex());
  uint32_t store_ver = 0;
  if (dm_pal_read(DM_SQLITE_VER_TABLE, DM_SQLITE_VER_KEY, &store_ver, sizeof store_ver) < 0) {
    VANT_LOG(VANT_LOG_ERR, "tmp_sqlite_ver read fail\n");
    return;
  }
  VANT_LOG(VANT_LOG_DEBUG, "tmp_sqlite_ver %x\n", store_ver);
  uint32_t def_ver = 0;
  int32_t type = 0;
  if (dm_read_def_db(DM_SQLITE_VER_TABLE, DM_SQLITE_VER_KEY, &type, &def_ver, sizeof def_ver) <
      0) {
    VANT_LOG(VANT_LOG_ERR, "tmp_DefItems_db_ver read fail\n");
    return;
  }
  dm_sqlite_ver_locator()->type = type;
  VANT_LOG(VANT_LOG_DEBUG, "tmp_DefItems_db_ver %x\n", def_ver);
  if (def_ver == DM_SQLITE_VERSION && def_ver == store_ver) {
    *match = 1;
    VANT_LOG(VANT_LOG_ERR, " sqlite_chk_db_ver_matched \n");
  } else {
    *match = 0;
    VANT_LOG(VANT_LOG_ERR, " sqlite_chk_db_ver_not_matched \n");
  }
}
