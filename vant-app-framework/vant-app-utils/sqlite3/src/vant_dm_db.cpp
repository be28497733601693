/*
 * Stores and reads data-manager items, opening one SQLite file per call. Reads pass dm_row_read a
 * select of value and crc and a callback that copies the value and, in the checked forms, verifies
 * it first. Writes open the file, put it in rollback-journal mode, begin an immediate transaction,
 * create each row's table, put the row through dm_row_put and commit. The three file paths are
 * process-wide buffers changed only by dm_sqlite_set_db_path. Table names are the only text pasted
 * into SQL, so every path checks them first.
 */
#include "vant_dm_db.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "vant_dm_conn.h"
#include "vant_dm_crc.h"
#include "vant_dm_row.h"
#include "vant_log.h"

namespace {

// Shared by every thread; dm_sqlite_set_db_path rewrites them in place with no lock of its own.
char g_primary[DM_DB_PATH_SIZE] = "/data/config.db";
char g_backup[DM_DB_PATH_SIZE] = "/data/configbak.db";
char g_state[DM_DB_PATH_SIZE] = "/data/state.db";

constexpr size_t kMaxDirLength = 50;

const char kCreateItemTable[] =
    "create table if not exists %s (id integer not null,key text not null,type integer not "
    "null,len integer not null,crc integer not null,value blob)";
const char kSelectRow[] = "select value,crc from %s where key=?1 limit 1";

bool bind_key(sqlite3_stmt *st, int index, const char *key)
{
  return sqlite3_bind_text(st, index, key, -1, SQLITE_STATIC) == SQLITE_OK;
}

uint32_t check_value(const void *data, size_t length)
{
  // The byte count is narrowed to 16 bits and passed as a bit count, as stored values require: 3
  // bytes check only the top 3 bits of the first byte, and 70000 bytes wrap to 4464 bits.
  return vant_dm_crc32_calc(data, static_cast<uint16_t>(length), 0);
}

// A plain table name, or one named in its database ("backup.DEVICE").
bool valid_table_ref(const char *name)
{
  // A name with no dot is checked whole; "backup.DEVICE" is split into "backup" and "DEVICE", and
  // a second dot stays in the table part, where the check refuses it.
  const char *dot = name ? strchr(name, '.') : nullptr;
  if (!dot)
    return dm_sqlite_valid_table_name(name);
  const std::string schema(name, dot);
  return dm_sqlite_valid_table_name(schema.c_str()) && dm_sqlite_valid_table_name(dot + 1);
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
  // A directory of 50 characters plus "configbak.db" is 62 characters, 63 with the NUL, inside the
  // 64-byte buffers, so snprintf never cuts a path.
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
  // n counts the characters, so at most 31 pass and the name with its NUL fits DM_DB_NAME_SIZE.
  return n < DM_DB_NAME_SIZE;
}

std::string dm_db_table_in(const char *schema, const char *table)
{
  return std::string(schema) + "." + table;
}

int dm_read_db(const char *path, const char *table, const char *key, void *buffer, int32_t *crc,
               int32_t size)
{
  if (!buffer || !crc || size <= 0) {
    VANT_LOG(VANT_LOG_ERR, "%s NULL\n", __func__);
    return DM_DB_NO_ROW;
  }
  return dm_row_read(__func__, path, table, key, kSelectRow,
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
  return dm_row_read(__func__, path, table, key, kSelectRow,
                  [&](const unsigned char *value, int length, int32_t stored) {
                    // The check runs over the whole stored value before the copy is cut to size;
                    // on a mismatch nothing is copied.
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
  return dm_row_read(__func__, path, table, key, kSelectRow,
                  [&](const unsigned char *data, int length, int32_t stored) {
                    if (static_cast<int32_t>(check_value(data, static_cast<size_t>(length))) !=
                        stored)
                      return static_cast<int>(DM_DB_BAD_CHECK);
                    value->assign(data, data + length);
                    return length;
                  });
}

bool dm_db_use_rollback_journal(sqlite3 *db, const char *schema)
{
  const std::string text = std::string("pragma ") + schema + ".journal_mode=delete";
  dm_db_stmt st(db, text.c_str());
  const unsigned char *mode = nullptr;
  if (st.ok() && sqlite3_step(st.st) == SQLITE_ROW)
    mode = sqlite3_column_text(st.st, 0);
  if (mode && strcmp(reinterpret_cast<const char *>(mode), "delete") == 0)
    return true;
  const char *path = sqlite3_db_filename(db, schema);
  VANT_LOG(VANT_LOG_ERR, "%s not put back to the rollback journal: %s\n", path ? path : schema,
           mode ? reinterpret_cast<const char *>(mode) : sqlite3_errmsg(db));
  return false;
}

bool dm_record_exist(sqlite3 *db, const char *table, const char *key)
{
  if (!db || !dm_sqlite_valid_table_name(table) || !key)
    return false;
  dm_db_stmt st(db, dm_row_sql("select 1 from %s where key=?1 limit 1", table).c_str());
  // rc stays SQLITE_ERROR when prepare or bind fails; SQLITE_DONE means no row and is not logged.
  int rc = st.ok() && bind_key(st.st, 1, key) ? sqlite3_step(st.st) : SQLITE_ERROR;
  if (rc != SQLITE_ROW && rc != SQLITE_DONE)
    VANT_LOG(VANT_LOG_ERR, "[%d] get table existence error: %s\n", __LINE__, sqlite3_errmsg(db));
  return rc == SQLITE_ROW;
}

int alter_table_add_column(sqlite3 *db, const char *table, const char *key)
{
  VANT_LOG(VANT_LOG_WARN, "alter_table_add_column\n");
  if (!db || !valid_table_ref(table) || !key) {
    VANT_LOG(VANT_LOG_ERR, "argv NULL\n");
    return -1;
  }
  const std::string probe = dm_row_sql("select id,type from %s where key=?1 limit 1", table);
  // Each pass prepares the probe; preparing fails while a column is missing, and the error text
  // names it. Failures 0 and 1 may add id and then type; a third failure gives up, so a table
  // missing both columns is mended in two passes.
  for (int failures = 0;; failures++) {
    VANT_LOG(VANT_LOG_WARN, "szSql %s\n", probe.c_str());
    {
      dm_db_stmt st(db, probe.c_str());
      if (st.ok())
        return 0;
    }
    char error[128];
    // Copied because the text sqlite3_errmsg returns can change with the next call on db, and the
    // alter below is one.
    snprintf(error, sizeof error, "%s", sqlite3_errmsg(db));
    VANT_LOG(VANT_LOG_WARN, "%s\n", error);
    if (failures == 2) {
      VANT_LOG(VANT_LOG_ERR, "cnt error %d\n", failures);
      return -1;
    }
    std::string alter;
    if (strstr(error, "no such column: id"))
      alter = dm_row_sql("alter table %s add column id integer", table);
    else if (strstr(error, "no such column: type"))
      alter = dm_row_sql("alter table %s add column type integer", table);
    else
      return -1;
    VANT_LOG(VANT_LOG_WARN, "%s\n", alter.c_str());
    if (sqlite3_exec(db, alter.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
      VANT_LOG(VANT_LOG_ERR, "[%d] update error, %s\n", __LINE__, sqlite3_errmsg(db));
      return -1;
    }
  }
}

bool dm_rows_sound(const dm_db_row *rows, size_t count, dm_rows_need need, const char *op)
{
  bool sound = rows && count > 0;
  for (size_t i = 0; sound && i < count; i++) {
    const dm_db_row &r = rows[i];
    sound = r.table && r.key;
    // DM_ROWS_NAMED needs only a non-null table and key; storable rows also need a plain table
    // name, data and a length of at least one.
    if (need == DM_ROWS_STORABLE)
      sound = sound && dm_sqlite_valid_table_name(r.table) && r.data && r.length > 0;
  }
  if (!sound)
    VANT_LOG(VANT_LOG_ERR, "%s NULL\n", op);
  return sound;
}

int dm_write_db(const char *path, const char *table, int32_t id, const char *key, int32_t type,
                const void *data, int32_t length)
{
  const dm_db_row row = {table, id, key, type, data, length};
  return dm_write_db_rows(path, &row, 1);
}

int dm_write_db_rows(const char *path, const dm_db_row *rows, size_t count)
{
  if (!path) {
    VANT_LOG(VANT_LOG_ERR, "%s NULL\n", "dm_write_db");
    return -1;
  }
  if (!dm_rows_sound(rows, count, DM_ROWS_STORABLE, "dm_write_db"))
    return -1;
  dm_db_conn conn(path);
  if (!conn.ok()) {
    VANT_LOG(VANT_LOG_ERR, "sqlite3_open failed: %s\n", conn.errmsg());
    return DM_DB_CANNOT_OPEN;
  }
  // Set before the transaction opens; a file whose mode cannot be changed fails the write here,
  // before any row is touched.
  if (!dm_db_use_rollback_journal(conn.db, "main"))
    return -1;
  // Tables, rows and check values change together or not at all.
  dm_db_txn txn(conn.db);
  // begin immediate takes the write lock at once, so a file still busy at the busy handler's
  // deadline fails here.
  if (!txn.open) {
    VANT_LOG(VANT_LOG_ERR, "[%d] create table error, %s\n", __LINE__, conn.errmsg());
    return -1;
  }
  // On failure the transaction's destructor rolls back every row put so far.
  if (dm_put_db_rows(conn.db, "main", rows, count) != 0)
    return -1;
  if (!txn.commit()) {
    VANT_LOG(VANT_LOG_ERR, "%d step failed rc: %d\n", __LINE__, sqlite3_errcode(conn.db));
    return -1;
  }
  return 0;
}

int dm_put_db_rows(sqlite3 *db, const char *schema, const dm_db_row *rows, size_t count)
{
  for (size_t i = 0; i < count; i++) {
    const dm_db_row &row = rows[i];
    // For schema "main" and table DEVICE this is "main.DEVICE", so the table is made in the
    // database the rows go to.
    const std::string table = dm_db_table_in(schema, row.table);
    if (sqlite3_exec(db, dm_row_sql(kCreateItemTable, table.c_str()).c_str(), nullptr, nullptr,
                     nullptr) != SQLITE_OK) {
      VANT_LOG(VANT_LOG_ERR, "[%d] create table error, %s\n", __LINE__, sqlite3_errmsg(db));
      return -1;
    }
    const int32_t crc =
        static_cast<int32_t>(check_value(row.data, static_cast<size_t>(row.length)));
    VANT_LOG(VANT_LOG_DEBUG, "wr crc: 0x%x\n", static_cast<unsigned>(crc));
    // The binder fills parameters 2 to 6; the blob is bound with SQLITE_STATIC, so row.data must
    // stay valid until the statement has run.
    if (dm_row_put(db, table.c_str(), row.key, kDmItemRowForms, [&](sqlite3_stmt *st) {
          sqlite3_bind_int(st, 2, row.id);
          sqlite3_bind_int(st, 3, row.type);
          sqlite3_bind_int(st, 4, row.length);
          sqlite3_bind_int(st, 5, crc);
          return sqlite3_bind_blob(st, 6, row.data, row.length, SQLITE_STATIC);
        }) != 0)
      return -1;
  }
  return 0;
}
