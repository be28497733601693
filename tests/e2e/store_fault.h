// A store that refuses a setting, seen by the real daemon: a trigger in one of its store files
// aborts every write of one item's row (or the journal's record of the write), a copy is one
// SQLite only reads, or /data has no room left (the sandbox's small /data, --data-size).
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "daemon_fixture.h"
#include "store_refusal.h"

namespace e2e {

constexpr char kStorePrimary[] = "/data/config.db";
constexpr char kStoreBackup[] = "/data/configbak.db";
constexpr char kStoreJournal[] = "/data/state.db";

// Runs sql on a store file, waiting for the daemon's own statements. SQLite's result.
inline int store_sql(const std::string &sql, const char *path = kStorePrimary)
{
  return store_refusal::store_sql(sql, path);
}

// From now on the copy at path refuses to write the item of key in table (both plain names).
inline void refuse_item(const std::string &table, const std::string &key,
                        const char *path = kStorePrimary)
{
  ASSERT_EQ(store_sql(store_refusal::refuse_item_sql(table, key), path), SQLITE_OK);
}

// From now on the journal refuses to record state (100, 101 or 102) for any write.
inline void refuse_journal_state(int state)
{
  ASSERT_EQ(store_sql(store_refusal::refuse_journal_sql(state), kStoreJournal), SQLITE_OK);
}

inline void accept_all_items(const char *path = kStorePrimary)
{
  ASSERT_EQ(store_sql(store_refusal::kAcceptAllSql, path), SQLITE_OK);
}

// The rows of table in a copy as "key=hex(value)" lines, only those that match where when given;
// empty when the table is not there.
inline std::string store_rows(const char *path, const std::string &table,
                              const std::string &where = "1")
{
  std::string out;
  sqlite3 *db = nullptr;
  if (sqlite3_open(path, &db) == SQLITE_OK) {
    sqlite3_busy_timeout(db, 30000);
    const std::string sql =
        "select key||'='||hex(value) from " + table + " where " + where + " order by key";
    sqlite3_exec(
        db, sql.c_str(),
        [](void *text, int, char **values, char **) {
          *static_cast<std::string *>(text) += std::string(values[0] ? values[0] : "NULL") + "\n";
          return 0;
        },
        &out, nullptr);
  }
  sqlite3_close(db);
  return out;
}

// The ways the store can refuse a whole setting. apply makes it refuse the item of key in table
// (the last of the setting) from now on; remove ends that.
struct store_refusal_way {
  const char *name;
  void (*apply)(const std::string &table, const std::string &key);
  void (*remove)();
};
inline void primary_refuses(const std::string &table, const std::string &key)
{
  refuse_item(table, key, kStorePrimary);
}
inline void primary_takes() { accept_all_items(kStorePrimary); }
inline void backup_refuses(const std::string &table, const std::string &key)
{
  refuse_item(table, key, kStoreBackup);
}
inline void backup_takes() { accept_all_items(kStoreBackup); }
inline void backup_read_only(const std::string &, const std::string &)
{
  ASSERT_TRUE(store_refusal::set_write_version(kStoreBackup, 3));
}
inline void backup_writable() { ASSERT_TRUE(store_refusal::set_write_version(kStoreBackup, 1)); }
inline void journal_refuses(const std::string &, const std::string &) { refuse_journal_state(102); }
inline void journal_takes() { accept_all_items(kStoreJournal); }
inline void no_room(const std::string &, const std::string &)
{
  ASSERT_EQ(store_refusal::leave_room("/data", 0), 0) << "run with the sandbox's --data-size";
}
inline void room_again() { store_refusal::take_room_back("/data"); }
inline const store_refusal_way kStoreRefusals[] = {
    {"primary refuses the item", primary_refuses, primary_takes},
    {"backup refuses the item", backup_refuses, backup_takes},
    {"backup read-only", backup_read_only, backup_writable},
    {"journal refuses the record", journal_refuses, journal_takes},
    {"no room on /data", no_room, room_again},
};

// The first write of an item on a fresh store (its old value the default), with /data so nearly
// full that part of the write fits but not all of it. Meant for items never written: one written
// before may have the room it needs.
constexpr long long kFirstWriteRoom = 16 * 1024;
inline void little_room(const std::string &, const std::string &)
{
  ASSERT_EQ(store_refusal::leave_room("/data", kFirstWriteRoom), kFirstWriteRoom)
      << "run with the sandbox's --data-size";
}
inline const store_refusal_way kFirstWriteRefusal = {"first write on a nearly full /data",
                                                     little_room, room_again};

// The daemon on a store that tests may make refuse.
class StoreTest : public DaemonTest {
 protected:
  void TearDown() override
  {
    DaemonTest::TearDown();
    store_refusal::take_room_back("/data");
  }
  // Stops the daemon, removes the store's files (and a test's filling of /data) and starts it again
  // with the test's client: a store on which nothing was ever written but the services' own first
  // items. Those come from
  // the services' threads after the start (the device module's time settings and restart timer,
  // the positioning module's first-run flags): the wait for them keeps them from landing amid a
  // test's own writes or taking the room a test leaves on /data.
  void start_on_fresh_store()
  {
    stop(SIGTERM);
    ASSERT_EQ(system("rm -f /data/*.db*"), 0);
    store_refusal::take_room_back("/data");
    start();
    connect();
    ASSERT_TRUE(wait_until(first_items_stored)) << "the services' first items were not stored";
  }
  // True once the backup copy holds every first item of the services.
  static bool first_items_stored()
  {
    auto rows = [](const char *table, const char *keys) {
      const std::string text = store_rows(kStoreBackup, table, std::string("key in (") + keys + ")");
      return std::count(text.begin(), text.end(), '\n');
    };
    return rows("DEVICE", "'TIMEZONE','NTP_CFG','SYSCMD_RESTART'") == 3 &&
           rows("GNSS", "'DATA_SUPL_VER_ID','DATA_INIT_FLAG'") == 2;
  }
};

}  // namespace e2e
