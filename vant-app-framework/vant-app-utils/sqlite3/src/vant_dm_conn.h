// Small owners for SQLite handles, so that every path closes what it opened.
#pragma once

#include <sqlite3.h>

// How long a statement waits for a lock another process holds on the file (a tool reading
// the settings) before it fails.
constexpr int kDmBusyWaitMs = 2000;

// An open database file; closed when it goes out of scope.
struct dm_db_conn {
  sqlite3 *db = nullptr;
  int rc = SQLITE_ERROR;

  explicit dm_db_conn(const char *path)
  {
    rc = sqlite3_open(path, &db);
    if (rc == SQLITE_OK)
      sqlite3_busy_timeout(db, kDmBusyWaitMs);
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
