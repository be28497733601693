/*
 * Keeps at most one SQLite handle open at a time, either the user or the factory database, in a
 * global slot that open_sqlite_db fills lazily and the statement runners clear again. Before any
 * open, open_sqlite_db rebuilds a missing user file from the factory file. The parameter
 * operations build "select"/"update" text from names that have passed the identifier check. They
 * bind values as statement parameters and turn query text back into the caller's variables
 * according to param_type. The locked entry points serialise on g_lock, but the helpers and the
 * raw SQL functions change the same global handles without taking it.
 */
#include "vant_db_param.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>

#include "vant_dm_conn.h"
#include "vant_dm_file_copy.h"
#include "vant_log.h"

namespace {

const char kUserPath[] = "/data/vant-resource/sqlite3/user_info.db";
const char kFactoryPath[] = "/data/vant-resource/sqlite3/factory_info.db";
// Buffer size for every formatted statement. A result of 256 characters or more is refused rather
// than run truncated, so a 300-character key fails.
const size_t kSqlSize = 256;

// Non-recursive, so nothing called while it is held may take it again. The helpers below never
// lock it.
std::mutex g_lock;
// open_sqlite_db closes the other slot before it returns one, which keeps at most one of these two
// non-null.
sqlite3 *g_user = nullptr;
sqlite3 *g_factory = nullptr;

// Clearing the slot matters: the next open_sqlite_db sees null and reopens instead of returning a
// closed handle.
void close_handle(sqlite3 **db)
{
  if (*db)
    sqlite3_close(*db);
  *db = nullptr;
}

// Logs a statement that failed, with the database's and the call's error texts; frees error.
void log_failed_sql(sqlite3 *db, const char *sql, char *error)
{
  VANT_LOG(VANT_LOG_ERR, "Error, sqlite3_get_table run faild, sql_cmd:[%s], db err:[%s].\n", sql,
           sqlite3_errmsg(db));
  if (error)
    VANT_LOG(VANT_LOG_ERR, "Error, sql_cmd err info:[%s].\n", error);
  sqlite3_free(error);
}

// Any value other than VANT_DB_FACTORY maps to the user path.
const char *path_of(int which)
{
  return which == VANT_DB_FACTORY ? kFactoryPath : kUserPath;
}

// Table and column names go into SQL text: plain identifiers only.
bool plain_name(const char *name)
{
  // A null or empty name fails here. "mtu = 0, apn" passes this first-character test but fails at
  // the space in the loop.
  if (!name || !(isalpha(static_cast<unsigned char>(*name)) || *name == '_'))
    return false;
  for (const char *p = name; *p; p++)
    if (!(isalnum(static_cast<unsigned char>(*p)) || *p == '_'))
      return false;
  return true;
}

// "select key from table" style text for two names. False when a name is not plain or the text
// does not fit.
bool format_sql(char *out, const char *format, const char *first, const char *second)
{
  if (!plain_name(first) || !plain_name(second)) {
    // The ternaries keep a null name from reaching %s.
    VANT_LOG(VANT_LOG_ERR, "Error, invalid name:[%s] [%s].\n", first ? first : "",
             second ? second : "");
    return false;
  }
  int n = snprintf(out, kSqlSize, format, first, second);
  // snprintf returns the length it would have written. For example, 300 or more characters give n
  // >= 256.
  if (n < 0 || static_cast<size_t>(n) >= kSqlSize) {
    VANT_LOG(VANT_LOG_ERR, "Error, sql_cmd too long.\n");
    return false;
  }
  return true;
}

bool known_type(uint32_t type)
{
  // The types are 0 through 7, and uint32_t rules out negatives.
  return type <= VANT_DB_PARAM_INT_ALT;
}

// Puts the text of a column (none for SQL NULL) into the parameter's variable.
void load_value(const vant_db_param &p, const char *text)
{
  // Integers go through strtoll and are then narrowed, so 300 into a U8 gives 44 and 70000 into a
  // U16 gives 4464. SQL NULL and unparseable text give 0. A string is zero-filled over len bytes,
  // then gets at most len - 1 characters, so "factory.apn" with len 8 becomes "factory". With len
  // 0 the buffer is left untouched. An unknown type only logs, and the variable keeps its value.
  switch (p.param_type) {
  case VANT_DB_PARAM_U8:
  case VANT_DB_PARAM_U8_ALT:
    *static_cast<uint8_t *>(p.value) = static_cast<uint8_t>(text ? strtoll(text, nullptr, 10) : 0);
    break;
  case VANT_DB_PARAM_U16:
    *static_cast<uint16_t *>(p.value) =
        static_cast<uint16_t>(text ? strtoll(text, nullptr, 10) : 0);
    break;
  case VANT_DB_PARAM_INT:
  case VANT_DB_PARAM_INT32:
  case VANT_DB_PARAM_INT_ALT:
    *static_cast<int32_t *>(p.value) = static_cast<int32_t>(text ? strtoll(text, nullptr, 10) : 0);
    break;
  case VANT_DB_PARAM_U64:
    *static_cast<uint64_t *>(p.value) = text ? strtoull(text, nullptr, 10) : 0;
    break;
  case VANT_DB_PARAM_STR:
    if (p.len > 0) {
      char *out = static_cast<char *>(p.value);
      memset(out, 0, p.len);
      if (text)
        strncpy(out, text, p.len - 1);
    }
    break;
  default:
    VANT_LOG(VANT_LOG_ERR, "Error, param_type:%d \n", p.param_type);
    break;
  }
}

// Binds the parameter's variable as value 1 of the statement.
void bind_value(sqlite3_stmt *st, const vant_db_param &p)
{
  // Every integer width is widened into a 32-bit int except U64. SQLITE_TRANSIENT makes SQLite
  // copy the text before the call returns.
  switch (p.param_type) {
  case VANT_DB_PARAM_U8:
  case VANT_DB_PARAM_U8_ALT:
    sqlite3_bind_int(st, 1, *static_cast<const uint8_t *>(p.value));
    break;
  case VANT_DB_PARAM_U16:
    sqlite3_bind_int(st, 1, *static_cast<const uint16_t *>(p.value));
    break;
  case VANT_DB_PARAM_INT:
  case VANT_DB_PARAM_INT32:
  case VANT_DB_PARAM_INT_ALT:
    sqlite3_bind_int(st, 1, *static_cast<const int32_t *>(p.value));
    break;
  case VANT_DB_PARAM_U64:
    // Kept as the same 64 bits; reading it back as unsigned gives the value again.
    sqlite3_bind_int64(st, 1, static_cast<sqlite3_int64>(*static_cast<const uint64_t *>(p.value)));
    break;
  case VANT_DB_PARAM_STR: {
    const char *text = static_cast<const char *>(p.value);
    // With len set, the text need not end in a NUL inside the buffer. With len 0, as
    // __vant_db_update_value passes, it must be NUL-terminated.
    size_t n = p.len > 0 ? strnlen(text, p.len) : strlen(text);
    sqlite3_bind_text(st, 1, text, static_cast<int>(n), SQLITE_TRANSIENT);
    break;
  }
  default:
    break;
  }
}

// Runs one statement with value 1 bound by bind on the user database. 0, or 1.
int run_update(const char *sql, const std::function<void(sqlite3_stmt *)> &bind)
{
  // Prepare, bind and step run in that order, and finalize runs on every path. A failed step
  // leaves the user handle kept. A successful one closes it, so the next call reopens the file.
  sqlite3 *db = open_sqlite_db(VANT_DB_USER);
  if (!db) {
    VANT_LOG(VANT_LOG_ERR, "Error, db:%s open_sqlite_db return faild.\n", kUserPath);
    return 1;
  }
  VANT_LOG(VANT_LOG_DEBUG, "sqlite3_exec sql_cmd:[%s].\n", sql);
  sqlite3_stmt *st = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
  if (rc == SQLITE_OK) {
    bind(st);
    rc = sqlite3_step(st);
  }
  sqlite3_finalize(st);
  // A completed update leaves SQLITE_DONE. A statement that yields a row leaves SQLITE_ROW and is
  // reported as failure.
  if (rc != SQLITE_OK && rc != SQLITE_DONE) {
    VANT_LOG(VANT_LOG_ERR, "Error, sqlite3_get_table run faild, sql_cmd:[%s], db err:[%s].\n",
             sql, sqlite3_errmsg(db));
    return 1;
  }
  close_handle(&g_user);
  return 0;
}

// The first column of the first row of a query. False when there is no table or no row.
bool query_first(const char *sql, int which, const std::function<void(const char *)> &use)
{
  // Row 0 of a get_table result holds the column names, so result[ncol] is the first cell of the
  // first data row. For example, with ncol 1, result[0] is "mtu" and result[1] is "-1500". The
  // callback gets null for SQL NULL.
  int nrow = 0, ncol = 0;
  char **result = search_by_table(sql, &nrow, &ncol, which);
  VANT_LOG(VANT_LOG_DEBUG, "rc:%d,  search_by_table azResult:%p, nrow:%d\n", 0,
           static_cast<void *>(result), nrow);
  bool found = result && nrow > 0 && ncol > 0;
  if (found)
    use(result[ncol]);
  sqlite3_free_table(result);
  return found;
}

// True, meaning refuse, when the table, its name or its parameter array is absent. All three log
// the same text.
bool missing_table(const vant_db_param_tbl *tbl)
{
  if (tbl && tbl->tbl_name && tbl->param_table)
    return false;
  VANT_LOG(VANT_LOG_ERR, "Error, tbl_name is null. \n");
  return true;
}

// Replaces the user database by the factory database's copy; the kept handle of the old file goes.
bool copy_factory_to_user(void)
{
  // Only the user slot is closed here. A kept factory handle stays open, since the factory file is
  // only read.
  close_handle(&g_user);
  // A journal left by a write the old file was killed in holds that file's pages: played into the
  // copy at its next open, it would break it.
  unlink((std::string(kUserPath) + "-journal").c_str());
  if (dm_copy_file(kFactoryPath, kUserPath))
    return true;
  VANT_LOG(VANT_LOG_ERR, "Error, copy %s to %s failed:%s.\n", kFactoryPath, kUserPath,
           strerror(errno));
  return false;
}

}  // namespace

const char *vant_db_user_path(void)
{
  return kUserPath;
}

const char *vant_db_factory_path(void)
{
  return kFactoryPath;
}

// The user file is checked even when the factory database is asked for. So a missing user file is
// recreated by copying before either database opens.
sqlite3 *open_sqlite_db(int which)
{
  if (access(kUserPath, F_OK) != 0) {
    VANT_LOG(VANT_LOG_ERR, "Error, db:%s couldn't access.\n", kUserPath);
    if (access(kFactoryPath, F_OK) != 0) {
      VANT_LOG(VANT_LOG_ERR, "Error, db:%s couldn't access.\n", kFactoryPath);
      return nullptr;
    }
    // An empty user database made here would hide the factory values for good.
    if (!copy_factory_to_user())
      return nullptr;
  }
  // Points at the global slot of the requested database, so the open writes the handle straight
  // into it.
  sqlite3 **kept;
  if (which == VANT_DB_USER) {
    close_handle(&g_factory);
    kept = &g_user;
  } else if (which == VANT_DB_FACTORY) {
    close_handle(&g_user);
    kept = &g_factory;
  } else {
    return nullptr;
  }
  // A handle kept from an earlier failed statement is reused without reopening.
  if (*kept)
    return *kept;
  // sqlite3_open can set a handle even when it fails. Closing it through close_handle keeps the
  // slot null for the next attempt.
  if (sqlite3_open(path_of(which), kept) != SQLITE_OK) {
    VANT_LOG(VANT_LOG_ERR, "Error, db:%s open failed:%s.\n", path_of(which),
             *kept ? sqlite3_errmsg(*kept) : "no memory");
    close_handle(kept);
    return nullptr;
  }
  // kDmBusyWaitMs comes from vant_dm_conn.h.
  sqlite3_busy_timeout(*kept, kDmBusyWaitMs);
  return *kept;
}

int update_item_to_db(const char *sql)
{
  // The database opens, and may be copied from the factory, before the null sql check.
  sqlite3 *db = open_sqlite_db(VANT_DB_USER);
  if (!db) {
    VANT_LOG(VANT_LOG_ERR, "Error, db:%s open_sqlite_db return faild.\n", kUserPath);
    return 1;
  }
  if (!sql)
    return 1;
  char *error = nullptr;
  int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
  VANT_LOG(VANT_LOG_DEBUG, "sqlite3_exec sql_cmd:[%s].\n", sql);
  if (rc != SQLITE_OK) {
    log_failed_sql(db, sql, error);
    return 1;
  }
  close_handle(&g_user);
  return 0;
}

int vant_db_exec_cmd(const char *sql, vant_db_row_cb cb, void *arg, int which)
{
  sqlite3 *db = open_sqlite_db(which);
  if (!db) {
    VANT_LOG(VANT_LOG_ERR, "Error, db:%s open_sqlite_db return faild.\n", path_of(which));
    return 1;
  }
  if (!sql)
    return 1;
  VANT_LOG(VANT_LOG_DEBUG, "executeCommand sql_cmd:%s!!\n", sql);
  char *error = nullptr;
  // The callback runs once per result row. A non-zero return from it aborts the statement, and
  // this returns 1.
  if (sqlite3_exec(db, sql, cb, arg, &error) != SQLITE_OK) {
    log_failed_sql(db, sql, error);
    return 1;
  }
  // Only the user slot is cleared. After a successful factory statement, the factory handle stays
  // kept.
  close_handle(&g_user);
  return 0;
}

char **search_by_table(const char *sql, int *nrow, int *ncol, int which)
{
  sqlite3 *db = open_sqlite_db(which);
  if (!db) {
    VANT_LOG(VANT_LOG_ERR, "Error, open_sqlite_db return faild.\n");
    return nullptr;
  }
  // Null counts are refused only after the open. When both files are missing, the open fails
  // first.
  if (!sql || !nrow || !ncol)
    return nullptr;
  char **result = nullptr;
  char *error = nullptr;
  if (sqlite3_get_table(db, sql, &result, nrow, ncol, &error) != SQLITE_OK) {
    log_failed_sql(db, sql, error);
    sqlite3_free_table(result);
    *nrow = *ncol = 0;
    return nullptr;
  }
  close_handle(&g_user);
  return result;
}

// Takes no lock, so a caller on several threads uses the locked wrapper. Each row is a separate
// query that opens, reads and closes the user database. A missing table, a missing column or an
// empty table makes query_first fail.
int __vant_db_query_db_init_struct(vant_db_param_tbl *tbl)
{
  if (missing_table(tbl))
    return 1;
  for (vant_db_param *p = tbl->param_table; p->key; p++) {
    char sql[kSqlSize];
    if (!format_sql(sql, "select %s from %s", p->key, tbl->tbl_name))
      return 1;
    VANT_LOG(VANT_LOG_DEBUG, "rc:%d, search_by_table sql_cmd:%s\n", 0, sql);
    if (!query_first(sql, VANT_DB_USER, [&](const char *text) { load_value(*p, text); })) {
      VANT_LOG(VANT_LOG_ERR, "Error, db:%s search_by_table return failed. sql_cmd:%s\n",
               kUserPath, sql);
      return 1;
    }
  }
  return 0;
}

int vant_db_query_db_init_struct(vant_db_param_tbl *tbl)
{
  std::lock_guard<std::mutex> lock(g_lock);
  return __vant_db_query_db_init_struct(tbl);
}

int __vant_db_get_value(const char *tbl_name, const char *key, void *dest, uint32_t type,
                        uint32_t len)
{
  if (!tbl_name) {
    VANT_LOG(VANT_LOG_ERR, "Error, tbl_name is null. \n");
    return 1;
  }
  char sql[kSqlSize];
  if (!dest || !format_sql(sql, "select %s from %s ;", key, tbl_name))
    return 1;
  // A temporary parameter row lets load_value serve single reads too. Its param_id is unused.
  const vant_db_param p = {dest, key, type, len, 0};
  if (!query_first(sql, VANT_DB_USER, [&](const char *text) { load_value(p, text); })) {
    VANT_LOG(VANT_LOG_ERR, "Error, db:%s search_by_table return failed.\n", kUserPath);
    return 1;
  }
  return 0;
}

int vant_db_get_value(const char *tbl_name, const char *key, void *dest, uint32_t type,
                      uint32_t len)
{
  std::lock_guard<std::mutex> lock(g_lock);
  return __vant_db_get_value(tbl_name, key, dest, type, len);
}

// A param_id of -1 matches every row. Each update has no WHERE, so it sets the column in every row
// of the table. A parameter of unknown type is skipped, and the loop goes on.
int __vant_db_update_db_from_struct(vant_db_param_tbl *tbl, int32_t param_id)
{
  std::lock_guard<std::mutex> lock(g_lock);
  if (missing_table(tbl))
    return 1;
  for (vant_db_param *p = tbl->param_table; p->key; p++) {
    if (param_id != -1 && p->param_id != param_id)
      continue;
    if (!known_type(p->param_type)) {
      VANT_LOG(VANT_LOG_ERR, "Error, param_type:%d \n", p->param_type);
      continue;
    }
    char sql[kSqlSize];
    int rc = 1;
    if (format_sql(sql, "update %s set %s = ?1;", tbl->tbl_name, p->key))
      rc = run_update(sql, [&](sqlite3_stmt *st) { bind_value(st, *p); });
    if (rc != 0) {
      VANT_LOG(VANT_LOG_ERR, "Error, tbl_name:%s update key:[%s] failed.\n", tbl->tbl_name,
               p->key);
      // sync() flushes file-system buffers on the failure path as well, so the updates that
      // already succeeded reach the disk.
      sync();
      return rc;
    }
  }
  sync();
  return 0;
}

int __vant_db_update_value(const char *tbl_name, const char *key, const void *value,
                           uint32_t type)
{
  std::lock_guard<std::mutex> lock(g_lock);
  if (!tbl_name) {
    VANT_LOG(VANT_LOG_ERR, "Error, tbl_name is null. \n");
    return 1;
  }
  if (!value || !known_type(type)) {
    if (value)
      VANT_LOG(VANT_LOG_ERR, "Error, param_type:%d \n", type);
    VANT_LOG(VANT_LOG_ERR, "Error, PARAM TYPE SETING ERROR.\n");
    return 1;
  }
  char sql[kSqlSize];
  if (!format_sql(sql, "update %s set  %s = ?1;", tbl_name, key))
    return 1;
  // With len 0, bind_value relies on a NUL-terminated string for type 6.
  const vant_db_param p = {const_cast<void *>(value), key, type, 0, 0};
  return run_update(sql, [&](sqlite3_stmt *st) { bind_value(st, p); });
}

// The factory value is copied into a std::string before run_update runs. Opening the user database
// there closes the factory handle that the result came from. The column receives the factory text,
// not the narrowed variable. For example, port gets "70000" written while the variable holds 4464.
// The integer column turns that text back into 70000.
int __vant_db_reload_value(vant_db_param_tbl *tbl, int32_t param_id)
{
  std::lock_guard<std::mutex> lock(g_lock);
  if (missing_table(tbl))
    return 1;
  bool reloaded = false;
  int i = 0;
  for (vant_db_param *p = tbl->param_table; p->key; p++, i++) {
    VANT_LOG(VANT_LOG_DEBUG, "id = %d,i = %d,param_table[i].param_id= %d\n", param_id, i,
             p->param_id);
    if (p->param_id != param_id)
      continue;
    char select[kSqlSize], update[kSqlSize];
    if (!format_sql(select, "select %s from %s;", p->key, tbl->tbl_name) ||
        !format_sql(update, "update %s set  %s = ?1", tbl->tbl_name, p->key))
      return 1;
    bool is_null = true;
    std::string factory;
    if (!query_first(select, VANT_DB_FACTORY, [&](const char *text) {
          is_null = !text;
          factory = text ? text : "";
          load_value(*p, text);
        })) {
      VANT_LOG(VANT_LOG_ERR, "Error, db:%s search_by_table return failed.\n", kFactoryPath);
      return 1;
    }
    VANT_LOG(VANT_LOG_DEBUG, "tbl_name = %s,key = %s\n", tbl->tbl_name, p->key);
    // The factory value as the factory database has it, NULL included.
    int rc = run_update(update, [&](sqlite3_stmt *st) {
      if (is_null)
        sqlite3_bind_null(st, 1);
      else
        sqlite3_bind_text(st, 1, factory.c_str(), -1, SQLITE_TRANSIENT);
    });
    if (rc != 0)
      return rc;
    // When a later id row fails, the rows before it stay written.
    reloaded = true;
  }
  if (!reloaded) {
    VANT_LOG(VANT_LOG_ERR, "Error, PARAM TYPE SETING ERROR.\n");
    return 1;
  }
  return 0;
}

int vant_db_close_user_db(void)
{
  std::lock_guard<std::mutex> lock(g_lock);
  // Unlike close_handle, this reports sqlite3_close's result to the caller.
  int rc = g_user ? sqlite3_close(g_user) : 0;
  g_user = nullptr;
  return rc;
}

int vant_db_restore_user_db(void)
{
  // Returns 1 on success, the reverse of the other functions' 0.
  return copy_factory_to_user() ? 1 : 0;
}
