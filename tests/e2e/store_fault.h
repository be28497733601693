// A store that fails part-way through a setting: a trigger in the daemon's primary copy aborts
// every write of one item's row, so the items written before it in the same command go through
// and that one is refused, as a full or failing partition would refuse it.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

namespace e2e {

constexpr char kStorePrimary[] = "/data/config.db";

// Runs sql on the primary copy, waiting for the daemon's own statements. SQLite's result.
inline int store_sql(const std::string &sql)
{
  sqlite3 *db = nullptr;
  int rc = sqlite3_open(kStorePrimary, &db);
  if (rc == SQLITE_OK) {
    sqlite3_busy_timeout(db, 30000);
    rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
  }
  sqlite3_close(db);
  return rc;
}

// From now on the store refuses to write the item of key in table (both plain names).
inline void refuse_item(const std::string &table, const std::string &key)
{
  const std::string when =
      " on " + table + " when new.key='" + key + "' begin select raise(abort,'refused'); end;";
  // The table as the daemon creates it, for an item group it has not written yet.
  ASSERT_EQ(store_sql("create table if not exists " + table +
                      " (id integer not null,key text not null,type integer not null,len integer "
                      "not null,crc integer not null,value blob);"
                      "create trigger refuse_update before update" + when +
                      "create trigger refuse_insert before insert" + when),
            SQLITE_OK);
}

inline void accept_all_items()
{
  ASSERT_EQ(store_sql("drop trigger if exists refuse_update; drop trigger if exists refuse_insert;"),
            SQLITE_OK);
}

}  // namespace e2e
