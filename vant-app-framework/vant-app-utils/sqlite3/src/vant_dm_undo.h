// What one copy of the store held for the items of a write before the write changed it, and how to
// put that back: a double write whose later step fails undoes what the earlier steps committed.
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "vant_dm_db.h"

// A stored column value, kept as SQLite gave it (NULL included).
using dm_db_value = std::unique_ptr<sqlite3_value, void (*)(sqlite3_value *)>;

// One item of the write as the copy held it.
struct dm_db_saved_row {
  std::string table;
  std::string key;
  bool had_table = false;
  bool had_row = false;
  std::vector<dm_db_value> columns;  // id, type, len, crc, value, when had_row
};

// Inside the caller's write transaction on db, before any of the rows is written: what db holds
// for each row's table and key. 0, or -1 with the failure logged.
int dm_save_rows(sqlite3 *db, const dm_db_row *rows, size_t count,
                 std::vector<dm_db_saved_row> *out);

// Puts the saved rows back into the copy at path in one transaction: a row as it was stored, a
// row that was not there removed, a table that was not there dropped. 0; -1 statement failure;
// DM_DB_CANNOT_OPEN.
int dm_restore_db_rows(const char *path, const std::vector<dm_db_saved_row> &saved);
