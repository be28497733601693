// Small owners for SQLite handles, so that every path closes what it opened.
#pragma once

#include <sqlite3.h>

#include "vant_dm_busy.h"

// An open database file, waiting for locks other processes hold as vant_dm_busy.h says; closed
// when it goes out of scope. A missing file is created unless flags leave SQLITE_OPEN_CREATE out.
struct dm_db_conn {
  sqlite3 *db = nullptr;
  int rc = SQLITE_ERROR;
  dm_busy_wait wait;

  explicit dm_db_conn(const char *path, int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)
  {
    rc = sqlite3_open_v2(path, &db, flags, nullptr);
    if (rc == SQLITE_OK)
      dm_busy_wait_on(db, &wait);
  }
  ~dm_db_conn() { sqlite3_close(db); }
  dm_db_conn(const dm_db_conn &) = delete;
  dm_db_conn &operator=(const dm_db_conn &) = delete;
  bool ok() const { return rc == SQLITE_OK; }
  const char *errmsg() const { return db ? sqlite3_errmsg(db) : sqlite3_errstr(rc); }
};

// A prepared statement; finalized when it goes out of scope.
struct dm_db_stmt {
  sqlite3_stmt *st = nullptr;
  int rc = SQLITE_ERROR;

  dm_db_stmt() = default;
  dm_db_stmt(sqlite3 *db, const char *sql) { prepare(db, sql); }
  ~dm_db_stmt() { sqlite3_finalize(st); }
  // Replaces the statement held so far.
  bool prepare(sqlite3 *db, const char *sql)
  {
    sqlite3_finalize(st);
    st = nullptr;
    rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    return ok();
  }
  dm_db_stmt(const dm_db_stmt &) = delete;
  dm_db_stmt &operator=(const dm_db_stmt &) = delete;
  bool ok() const { return rc == SQLITE_OK && st; }
};

// One write transaction: rolled back unless committed.
struct dm_db_txn {
  sqlite3 *db;
  bool open = false;

  explicit dm_db_txn(sqlite3 *d) : db(d)
  {
    open = sqlite3_exec(db, "begin immediate", nullptr, nullptr, nullptr) == SQLITE_OK;
  }
  ~dm_db_txn()
  {
    if (open)
      sqlite3_exec(db, "rollback", nullptr, nullptr, nullptr);
  }
  dm_db_txn(const dm_db_txn &) = delete;
  dm_db_txn &operator=(const dm_db_txn &) = delete;
  bool commit()
  {
    if (!open)
      return false;
    open = false;
    return sqlite3_exec(db, "commit", nullptr, nullptr, nullptr) == SQLITE_OK;
  }
};
