#include "vant_dm_db.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "vant_dm_conn.h"
#include "vant_dm_crc.h"
#include "vant_log.h"

namespace {

char g_primary[DM_DB_PATH_SIZE] = "/data/config.db";
char g_backup[DM_DB_PATH_SIZE] = "/data/configbak.db";
char g_state[DM_DB_PATH_SIZE] = "/data/state.db";

constexpr size_t kMaxDirLength = 50;

const char kCreateItemTable[] =
    "create table if not exists %s (id integer not null,key text not null,type integer not "
    "null,len integer not null,crc integer not null,value blob)";

std::string sql(const char *format, const char *table)
{
  char text[512];
  snprintf(text, sizeof text, format, table);
  return text;
}

bool bind_key(sqlite3_stmt *st, int index, const char *key)
{
  return sqlite3_bind_text(st, index, key, -1, SQLITE_STATIC) == SQLITE_OK;
}

uint32_t check_value(const void *data, size_t length)
{
  return vant_dm_crc32_calc(data, static_cast<uint16_t>(length), 0);
}

// Reads the row of key and hands its value and stored check value to use(). The result of
// use(), or a negative result of dm_read_db.
template <typename Use>
int read_row(const char *func, const char *path, const char *table, const char *key, Use use)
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
  dm_db_stmt st(conn.db, sql("select value,crc from %s where key=?1 limit 1", table).c_str());
  if (!st.ok()) {
    VANT_LOG(VANT_LOG_ERR, "[%d] sqlite3_prepare error, %d\n", __LINE__, st.rc);
    return DM_DB_NO_TABLE;
  }
  bind_key(st.st, 1, key);
  int rc = sqlite3_step(st.st);
  if (rc != SQLITE_ROW) {
    VANT_LOG(VANT_LOG_ERR, "sqlite3_step error %d\n", rc);
    // A file that fails while being read is no answer: the other copy is asked.
    return rc == SQLITE_DONE ? DM_DB_NO_ROW : DM_DB_CANNOT_OPEN;
  }
  const void *value = sqlite3_column_blob(st.st, 0);
  int length = sqlite3_column_bytes(st.st, 0);
  if (!value || length <= 0)
    return DM_DB_NO_ROW;
  return use(static_cast<const unsigned char *>(value), length,
             static_cast<int32_t>(sqlite3_column_int(st.st, 1)));
}

// Prepares text; when that fails for a table of an older schema, adds its columns and tries once
// more.
bool prepare_upgrading(sqlite3 *db, dm_db_stmt &st, const std::string &text, const char *table,
                       const char *key, const char *error_format)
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

}  // namespace

const char *dm_sqlite_primary_path(void)
{
  return g_primary;
}

const char *dm_sqlite_backup_path(void)
{
  return g_backup;
}

const char *dm_sqlite_state_path(void)
{
  return g_state;
}

void dm_sqlite_set_db_path(const char *primary_dir, const char *backup_dir)
{
  if (!primary_dir || strlen(primary_dir) > kMaxDirLength)
    return;
  snprintf(g_primary, sizeof g_primary, "%sconfig.db", primary_dir);
  snprintf(g_state, sizeof g_state, "%sstate.db", primary_dir);
  if (backup_dir && strlen(backup_dir) <= kMaxDirLength)
    snprintf(g_backup, sizeof g_backup, "%sconfigbak.db", backup_dir);
}

bool dm_sqlite_valid_table_name(const char *name)
{
  if (!name || !(isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_'))
    return false;
  size_t n = 0;
  for (; name[n]; n++) {
    unsigned char c = static_cast<unsigned char>(name[n]);
    if (!(isalnum(c) || c == '_') || c > 0x7f)
      return false;
  }
  return n < DM_DB_NAME_SIZE;
}

int dm_read_db(const char *path, const char *table, const char *key, void *buffer, int32_t *crc,
               int32_t size)
{
  if (!buffer || !crc || size <= 0) {
    VANT_LOG(VANT_LOG_ERR, "%s NULL\n", __func__);
    return DM_DB_NO_ROW;
  }
  return read_row(__func__, path, table, key,
                  [&](const unsigned char *value, int length, int32_t stored) {
                    int n = length < size ? length : size;
                    memcpy(buffer, value, static_cast<size_t>(n));
                    *crc = stored;
                    return n;
                  });
}

int dm_read_db_checked(const char *path, const char *table, const char *key, void *buffer,
                       int32_t size)
{
  if (!buffer || size <= 0) {
    VANT_LOG(VANT_LOG_ERR, "%s NULL\n", __func__);
    return DM_DB_NO_ROW;
  }
  return read_row(__func__, path, table, key,
                  [&](const unsigned char *value, int length, int32_t stored) {
                    if (static_cast<int32_t>(check_value(value, static_cast<size_t>(length))) !=
                        stored)
                      return static_cast<int>(DM_DB_BAD_CHECK);
                    int n = length < size ? length : size;
                    memcpy(buffer, value, static_cast<size_t>(n));
                    return n;
                  });
}

int dm_read_db_value(const char *path, const char *table, const char *key,
                     std::vector<unsigned char> *value)
{
  if (!value) {
    VANT_LOG(VANT_LOG_ERR, "%s NULL\n", __func__);
    return DM_DB_NO_ROW;
  }
  return read_row(__func__, path, table, key,
                  [&](const unsigned char *data, int length, int32_t stored) {
                    if (static_cast<int32_t>(check_value(data, static_cast<size_t>(length))) !=
                        stored)
                      return static_cast<int>(DM_DB_BAD_CHECK);
                    value->assign(data, data + length);
                    return length;
                  });
}

bool dm_record_exist(sqlite3 *db, const char *table, const char *key)
{
  if (!db || !dm_sqlite_valid_table_name(table) || !key)
    return false;
  dm_db_stmt st(db, sql("select 1 from %s where key=?1 limit 1", table).c_str());
  int rc = st.ok() && bind_key(st.st, 1, key) ? sqlite3_step(st.st) : SQLITE_ERROR;
  if (rc != SQLITE_ROW && rc != SQLITE_DONE)
    VANT_LOG(VANT_LOG_ERR, "[%d] get table existence error: %s\n", __LINE__, sqlite3_errmsg(db));
  return rc == SQLITE_ROW;
}

int alter_table_add_column(sqlite3 *db, const char *table, const char *key)
{
  VANT_LOG(VANT_LOG_WARN, "alter_table_add_column\n");
  if (!db || !dm_sqlite_valid_table_name(table) || !key) {
    VANT_LOG(VANT_LOG_ERR, "argv NULL\n");
    return -1;
  }
  const std::string probe = sql("select id,type from %s where key=?1 limit 1", table);
  for (int failures = 0;; failures++) {
    VANT_LOG(VANT_LOG_WARN, "szSql %s\n", probe.c_str());
    {
      dm_db_stmt st(db, probe.c_str());
      if (st.ok())
        return 0;
    }
    char error[128];
    snprintf(error, sizeof error, "%s", sqlite3_errmsg(db));
    VANT_LOG(VANT_LOG_WARN, "%s\n", error);
    if (failures == 2) {
      VANT_LOG(VANT_LOG_ERR, "cnt error %d\n", failures);
      return -1;
    }
    std::string alter;
    if (strstr(error, "no such column: id"))
      alter = sql("alter table %s add column id integer", table);
    else if (strstr(error, "no such column: type"))
      alter = sql("alter table %s add column type integer", table);
    else
      return -1;
    VANT_LOG(VANT_LOG_WARN, "%s\n", alter.c_str());
    if (sqlite3_exec(db, alter.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
      VANT_LOG(VANT_LOG_ERR, "[%d] update error, %s\n", __LINE__, sqlite3_errmsg(db));
      return -1;
    }
  }
}

int dm_write_db(const char *path, const char *table, int32_t id, const char *key, int32_t type,
                const void *data, int32_t length)
{
  if (!path || !dm_sqlite_valid_table_name(table) || !key || !data || length <= 0) {
    VANT_LOG(VANT_LOG_ERR, "%s NULL\n", __func__);
    return -1;
  }
  dm_db_conn conn(path);
  if (!conn.ok()) {
    VANT_LOG(VANT_LOG_ERR, "sqlite3_open failed: %s\n", conn.errmsg());
    return DM_DB_CANNOT_OPEN;
  }
  // Table, row and check value change together or not at all.
  dm_db_txn txn(conn.db);
  if (!txn.open ||
      sqlite3_exec(conn.db, sql(kCreateItemTable, table).c_str(), nullptr, nullptr, nullptr) !=
          SQLITE_OK) {
    VANT_LOG(VANT_LOG_ERR, "[%d] create table error, %s\n", __LINE__, conn.errmsg());
    return -1;
  }
  const int32_t crc = static_cast<int32_t>(check_value(data, static_cast<size_t>(length)));
  VANT_LOG(VANT_LOG_DEBUG, "wr crc: 0x%x\n", static_cast<unsigned>(crc));

  // Update the key's row in place; insert it when there is none.
  struct Form {
    const char *text, *prepare_error, *bind_error;
  } forms[] = {
      {"update %s set id=?2, type=?3, len=?4, crc=?5, value=?6 where key=?1",
       "[%d] sqlite3_prepare error, rc: %d\n", "[%d] bind_blob error, rc: %d\n"},
      {"insert into %s (id, key, type, len, crc, value) values(?2, ?1, ?3, ?4, ?5, ?6)",
       "[%d] sqlite3_prepare error, %d\n", "[%d] bind_blob error, %d\n"},
  };
  for (const Form &form : forms) {
    dm_db_stmt st;
    if (!prepare_upgrading(conn.db, st, sql(form.text, table), table, key, form.prepare_error))
      return -1;
    bind_key(st.st, 1, key);
    sqlite3_bind_int(st.st, 2, id);
    sqlite3_bind_int(st.st, 3, type);
    sqlite3_bind_int(st.st, 4, length);
    sqlite3_bind_int(st.st, 5, crc);
    int rc = sqlite3_bind_blob(st.st, 6, data, length, SQLITE_STATIC);
    if (rc != SQLITE_OK) {
      VANT_LOG(VANT_LOG_ERR, form.bind_error, __LINE__, rc);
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
