// Row access to one copy of the data-manager store. Every item lives as one row, keyed by its
// key, in a table named after its group:
//
//   create table if not exists %s (id integer not null,key text not null,type integer not null,
//                                  len integer not null,crc integer not null,value blob)
//
// with crc the check value of the value (vant_dm_crc32_calc) as a signed 32-bit integer. Each
// call opens the file, runs its statements and closes it again; opening a missing file creates
// an empty database. Keys and values are bound as parameters; a table name must be a plain
// identifier (dm_sqlite_valid_table_name) and is refused otherwise. Nothing here locks: callers
// hold the backend mutex.
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum {
  DM_DB_PATH_SIZE = 64,
  DM_DB_NAME_SIZE = 32,  // table and key fields, with their NUL

  DM_DB_NO_ROW = -1,        // also: bad argument
  DM_DB_NO_TABLE = -100,    // the statement cannot be prepared
  DM_DB_CANNOT_OPEN = -101,  // the file cannot be opened or read
  DM_DB_BAD_CHECK = -102,   // the stored check value does not match the value
};

// The three files: primary copy "/data/config.db", backup copy "/data/configbak.db" and write
// journal "/data/state.db".
const char *dm_sqlite_primary_path(void);
const char *dm_sqlite_backup_path(void);
const char *dm_sqlite_state_path(void);
// A primary directory of at most 50 characters sets the primary ("%sconfig.db") and journal
// ("%sstate.db") paths; a backup directory of at most 50 characters then sets the backup path
// ("%sconfigbak.db"). A longer primary directory changes nothing at all. Directories end in "/".
void dm_sqlite_set_db_path(const char *primary_dir, const char *backup_dir);

// [A-Za-z_][A-Za-z0-9_]*, shorter than DM_DB_NAME_SIZE: the only table names put into SQL text.
bool dm_sqlite_valid_table_name(const char *name);
// The table in one database of a connection ("main", or a name the file was attached under), as
// SQL text names it: "schema.table". Both are plain names (checked by their callers).
std::string dm_db_table_in(const char *schema, const char *table);

// Copies min(size, stored length) bytes of the key's value and gives its stored check value.
// Bytes copied; DM_DB_NO_ROW (no row, empty value, bad argument); DM_DB_NO_TABLE;
// DM_DB_CANNOT_OPEN (also when the file fails while being read).
int dm_read_db(const char *path, const char *table, const char *key, void *buffer, int32_t *crc,
               int32_t size);
// As dm_read_db, but the value must match its stored check value, computed over the whole
// stored value before min(size, length) bytes are copied; DM_DB_BAD_CHECK otherwise.
int dm_read_db_checked(const char *path, const char *table, const char *key, void *buffer,
                       int32_t size);
// The whole stored value, checked as above. Its length, or a negative result as above.
int dm_read_db_value(const char *path, const char *table, const char *key,
                     std::vector<unsigned char> *value);

// Puts the file attached to db as schema ("main" or an attached name) in rollback-journal mode
// (journal_mode=delete) before a write. A file another tool switched to WAL stays WAL for every
// later connection; it commits on its own, outside the super-journal that makes a transaction over
// several files all-or-nothing. True when the file is in that mode; false logged, when the mode
// cannot be changed (another connection has the file open in WAL, or it cannot be written).
bool dm_db_use_rollback_journal(sqlite3 *db, const char *schema);

// True when the open database's table has a row with the key.
bool dm_record_exist(sqlite3 *db, const char *table, const char *key);
// Adds the id and type columns to a table created without them. 0 when both are present. The
// table may be named in its database (dm_db_table_in).
int alter_table_add_column(sqlite3 *db, const char *table, const char *key);

// Stores the row of key (inserted, or updated in place) in one transaction. 0; -1 bad argument
// or statement failure; DM_DB_CANNOT_OPEN.
int dm_write_db(const char *path, const char *table, int32_t id, const char *key, int32_t type,
                const void *data, int32_t length);

// One item row to store.
struct dm_db_row {
  const char *table;
  int32_t id;
  const char *key;
  int32_t type;
  const void *data;
  int32_t length;
};
// What each row must carry before any file is opened.
enum dm_rows_need {
  DM_ROWS_NAMED,     // a table and a key (a journal entry)
  DM_ROWS_STORABLE,  // a plain table name, a key and at least one byte of data
};
// True when there are rows (count > 0) and each has what need asks for. Otherwise logs
// "<op> NULL" and gives false. op names the one-item operation the caller stands for
// (dm_write_db, dm_pal_write, dm_write_state_db), not the group form it was called in, so that
// the module's log reads as it always has for the people and filters that look for those names.
bool dm_rows_sound(const dm_db_row *rows, size_t count, dm_rows_need need, const char *op);
// Stores every row as dm_write_db does, all in one transaction: after a failure or a crash the
// copy holds all of them or none. Results as dm_write_db; a bad row fails before the file opens.
int dm_write_db_rows(const char *path, const dm_db_row *rows, size_t count);
// Stores every row into the database schema of db ("main" or an attached one) inside the caller's
// transaction: the item table made where it is missing, the row of each key updated in place or
// inserted. The rows are sound (dm_rows_sound). 0, or -1 with the failure logged.
int dm_put_db_rows(sqlite3 *db, const char *schema, const dm_db_row *rows, size_t count);
