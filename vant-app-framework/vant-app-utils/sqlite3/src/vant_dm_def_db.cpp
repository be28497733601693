/*
 * Keeps the default value of each item in a separate database whose tables hold key, type, length
 * and value but no id or check value. Reads go through dm_row_read with a select of value and
 * type; writes run an update-or-insert through dm_row_upsert inside one immediate transaction.
 * dm_sqlite_def_write turns a typed default into bytes, and the first such write of the process
 * also stores the version row that sqlite_chk_db_ver_match later compares with the store's.
 */
#include "vant_dm_def_db.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "vant_dm_conn.h"
#include "vant_dm_db.h"
#include "vant_dm_pal.h"
#include "vant_dm_row.h"
#include "vant_dm_sqlite.h"
#include "vant_log.h"

namespace {

char g_def_db_path[DM_DB_PATH_SIZE] = "/data/DefItems.db";

// Set once the version row has been written by the first default write of the process.
std::atomic<bool> g_def_ver_written{false};

const char kCreate[] =
    "create table if not exists %s (key text not null,type integer not null,len integer not "
    "null,value blob)";

const char kSelectRow[] = "select value,type from %s where key=?1 limit 1";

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
  return dm_row_read(__func__, g_def_db_path, table, key, kSelectRow,
                     [&](const unsigned char *value, int length, int32_t stored_type) {
                       int n = length < size ? length : size;
                       memcpy(buffer, value, static_cast<size_t>(n));
                       *type = stored_type;
                       return n;
                     });
}

int dm_write_def_db(const char *table, const char *key, int32_t type, const void *data,
                    int32_t length)
{
  // A zero length is allowed with null data and stores an empty blob; a negative length, which the
  // converters below use for an unusable value, is refused.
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
  if (!txn.open || sqlite3_exec(conn.db, dm_row_sql(kCreate, table).c_str(), nullptr, nullptr,
                               nullptr) != SQLITE_OK) {
    VANT_LOG(VANT_LOG_ERR, "[%d] create table error, %s\n", __LINE__, conn.errmsg());
    return -1;
  }
  // Update form first and insert form second; both use the key as ?1 and the binder below fills ?2
  // to ?4.
  static const dm_row_form forms[2] = {
      {"update %s set type=?2, len=?3, value=?4 where key=?1", "[%d] sqlite3_prepare error, %d\n",
       "[%d] bind_blob error, %d\n"},
      {"insert into %s (key, type, len, value) values(?1, ?2, ?3, ?4)",
       "[%d] sqlite3_prepare error, %d\n", "[%d] bind_blob error, %d\n"},
  };
  return dm_row_upsert(conn.db, txn, table, key, forms, [&](sqlite3_stmt *st) {
    sqlite3_bind_int(st, 2, type);
    sqlite3_bind_int(st, 3, length);
    // A zero-length default is an empty blob, not NULL.
    return sqlite3_bind_blob(st, 4, data ? data : "", length, SQLITE_STATIC);
  });
}

int dm_sqlite_def_write(vant_dm_item_id, vant_dm_item_locator *loc,
                        const vant_dm_def_value *value, int32_t length)
{
  if (!loc)
    return -1;
  uint32_t word = 0;
  const void *data = nullptr;
  int32_t type = loc->type;
  // A missing value is handled as VANT_DM_TYPE_NONE, so it ends with length -1 and dm_write_def_db
  // refuses it.
  switch (value ? type : VANT_DM_TYPE_NONE) {
  case VANT_DM_TYPE_INT8:
  case VANT_DM_TYPE_INT16:
  case VANT_DM_TYPE_INT32:
  case VANT_DM_TYPE_UINT32:
    // The bytes of the number itself: there are no more than four.
    word = value->number;
    data = &word;
    // At most four bytes of word are stored, in memory order: an INT8 of length 1 keeps only the
    // first byte.
    if (length > static_cast<int32_t>(sizeof word))
      length = sizeof word;
    break;
  case VANT_DM_TYPE_STRING:
    data = value->pointer;
    // Stores the characters without their NUL: "UTC+8" gives length 5.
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
  // exchange lets only the first call of the process write the version, whether or not the item
  // itself was stored; that write's result is not checked.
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
  // Takes the backend mutex itself, unlike dm_sqlite_def_read, which takes no lock here.
  std::lock_guard<std::mutex> lock(dm_sqlite_mutex());
  int32_t type = 0;
  int rc = dm_read_def_db(DM_SQLITE_VER_TABLE, DM_SQLITE_VER_KEY, &type, buffer, 4);
  // The locator's type is set even when no row was found; it is then 0.
  dm_sqlite_ver_locator()->type = type;
  return rc;
}

void sqlite_chk_db_ver_match(uint8_t *match)
{
  if (!match)
    return;
  std::lock_guard<std::mutex> lock(dm_sqlite_mutex());
  uint32_t store_ver = 0;
  // On either failed read *match is left as the caller set it.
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
  // A match needs the defaults at this build's DM_SQLITE_VERSION and the store at the same
  // version; any difference gives 0.
  if (def_ver == DM_SQLITE_VERSION && def_ver == store_ver) {
    *match = 1;
    VANT_LOG(VANT_LOG_ERR, " sqlite_chk_db_ver_matched \n");
  } else {
    *match = 0;
    VANT_LOG(VANT_LOG_ERR, " sqlite_chk_db_ver_not_matched \n");
  }
}
