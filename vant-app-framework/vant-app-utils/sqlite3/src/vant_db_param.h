// The parameter store: named parameters kept as columns of one-row tables in the user database
// "/data/vant-resource/sqlite3/user_info.db", with their factory values in
// "/data/vant-resource/sqlite3/factory_info.db". A caller describes a table as an array of
// parameter rows pointing at its own variables, and loads them, writes them back, reads or writes
// one value, or reloads one from the factory database. A missing user database is first replaced
// by a copy of the factory database. The store never creates tables, rows or columns; its updates
// set the column in every row of the table.
//
// Table names and keys (column names) must be plain identifiers; values are bound as parameters.
// At most one database is open at a time and its handle is kept; a successful statement closes the
// user database's handle. The operations marked locked serialise on the store's mutex; callers on
// several threads use those.
#pragma once

#include <sqlite3.h>

#include <cstdint>

// How a parameter's variable is held, and how it is read and written.
enum vant_db_param_type {
  VANT_DB_PARAM_U8 = 0,      // uint8_t
  VANT_DB_PARAM_U8_ALT = 1,  // uint8_t
  VANT_DB_PARAM_INT = 2,     // int32_t
  VANT_DB_PARAM_U16 = 3,     // uint16_t
  VANT_DB_PARAM_INT32 = 4,   // int32_t
  VANT_DB_PARAM_U64 = 5,     // uint64_t
  VANT_DB_PARAM_STR = 6,     // char[len]: at most len - 1 characters and a NUL
  VANT_DB_PARAM_INT_ALT = 7, // int32_t
};

enum {
  VANT_DB_USER = 0,
  VANT_DB_FACTORY = 1,
};

struct vant_db_param {
  void *value;          // the caller's variable
  const char *key;      // column name; a row without key ends the table
  uint32_t param_type;  // vant_db_param_type
  uint32_t len;         // size of the string buffer (type 6)
  int32_t param_id;     // the caller's identifier, used to pick rows
};

struct vant_db_param_tbl {
  const char *tbl_name;
  vant_db_param *param_table;
};

typedef int (*vant_db_row_cb)(void *arg, int count, char **values, char **names);

const char *vant_db_user_path(void);
const char *vant_db_factory_path(void);

// The handle of VANT_DB_USER or VANT_DB_FACTORY (the other one's handle is closed), or none.
sqlite3 *open_sqlite_db(int which);
// Runs an SQL statement on the user database. 0, or 1.
int update_item_to_db(const char *sql);
// Runs an SQL query on that database; the result table (free it with sqlite3_free_table) with its
// row and column counts, or none.
char **search_by_table(const char *sql, int *nrow, int *ncol, int which);
// Runs an SQL statement on that database with a row callback. 0, or 1.
int vant_db_exec_cmd(const char *sql, vant_db_row_cb cb, void *arg, int which);

// Loads every parameter of the table from the user database. 0, or 1 at the first that fails
// (those before stay loaded).
int __vant_db_query_db_init_struct(vant_db_param_tbl *tbl);
int vant_db_query_db_init_struct(vant_db_param_tbl *tbl);  // locked
// Reads one column of a table into dest (len: its size for type 6). 0, or 1.
int __vant_db_get_value(const char *tbl_name, const char *key, void *dest, uint32_t type,
                        uint32_t len);
int vant_db_get_value(const char *tbl_name, const char *key, void *dest, uint32_t type,
                      uint32_t len);  // locked
// Writes the parameters whose id is param_id (every one for -1) and syncs. 0, or the failing
// update's result (those before stay written). Locked.
int __vant_db_update_db_from_struct(vant_db_param_tbl *tbl, int32_t param_id);
// Writes one value. 0, or 1. Locked.
int __vant_db_update_value(const char *tbl_name, const char *key, const void *value,
                           uint32_t type);
// Loads the parameters whose id is param_id from the factory database and writes each into the
// user database. 0, or 1 (also when no row has the id). Locked.
int __vant_db_reload_value(vant_db_param_tbl *tbl, int32_t param_id);
// Closes the kept user handle. 0 when none was open. Locked.
int vant_db_close_user_db(void);
// Replaces the user database by a copy of the factory database. 1 copied, 0 otherwise.
int vant_db_restore_user_db(void);
