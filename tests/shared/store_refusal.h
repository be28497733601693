// Ways to make the data manager's store refuse a write, shared by its unit tests and the
// end-to-end tests: a trigger in a store file that aborts the write of one item's row (or of the
// journal's record), a copy SQLite only reads, and a partition left with little room.
#pragma once

#include <sqlite3.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace store_refusal {

// Runs sql on a store file, waiting for the statements of other processes. SQLite's result.
inline int store_sql(const std::string &sql, const std::string &path)
{
  sqlite3 *db = nullptr;
  int rc = sqlite3_open(path.c_str(), &db);
  if (rc == SQLITE_OK) {
    sqlite3_busy_timeout(db, 30000);
    rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
  }
  sqlite3_close(db);
  return rc;
}

// Triggers that abort every insert or update of table when condition (on new) holds.
inline std::string refuse_when_sql(const std::string &table, const std::string &condition)
{
  const std::string when = " on " + table + " when " + condition +
                           " begin select raise(abort,'refused'); end;";
  return "create trigger refuse_update before update" + when +
         "create trigger refuse_insert before insert" + when;
}

// In a copy: refuses the row of key in the item table (both plain names), which is made as the
// store makes it when the copy has no such table yet. Several keys, separated by commas, refuse
// the rows of all of them.
inline std::string refuse_item_sql(const std::string &table, const std::string &key)
{
  std::string keys;
  for (size_t from = 0; from <= key.size();) {
    size_t comma = key.find(',', from);
    if (comma == std::string::npos)
      comma = key.size();
    keys += (keys.empty() ? "'" : ",'") + key.substr(from, comma - from) + "'";
    from = comma + 1;
  }
  return "create table if not exists " + table +
         " (id integer not null,key text not null,type integer not null,len integer not null,"
         "crc integer not null,value blob);" +
         refuse_when_sql(table, "new.key in (" + keys + ")");
}

// In the journal: refuses to record state (100, 101 or 102) for any write.
inline std::string refuse_journal_sql(int state)
{
  return refuse_when_sql("state", "new.state=" + std::to_string(state));
}

// Ends what refuse_item_sql or refuse_journal_sql began in a file.
constexpr char kAcceptAllSql[] =
    "drop trigger if exists refuse_update; drop trigger if exists refuse_insert;";

// The write version in the header of a database file: above 2, SQLite only reads the file, as it
// would one it may not write (file modes do not stop the root user the tests run as); 1 undoes
// it. True when the byte was written.
inline bool set_write_version(const std::string &path, char version)
{
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  if (!f.is_open())
    return false;
  f.seekp(18);
  f.put(version);
  return static_cast<bool>(f.flush());
}

// Fills the file system of dir with a file of its own until bytes are left (a multiple of the
// block size, 4096 in the sandbox's small /data). The bytes left, as the file system counts them;
// -1 without filling when that would take more than kMaxFill (a /data as large as the memory
// behind it).
constexpr long long kMaxFill = 64ll << 20;
inline long long leave_room(const std::string &dir, long long bytes)
{
  const std::string filler = dir + "/.filler";
  unlink(filler.c_str());
  struct statvfs fs;
  if (statvfs(dir.c_str(), &fs) != 0)
    return -1;
  long long fill = static_cast<long long>(fs.f_bavail) * static_cast<long long>(fs.f_frsize) - bytes;
  if (fill > kMaxFill)
    return -1;
  std::ofstream out(filler, std::ios::binary);
  const std::string block(4096, 'f');
  for (; fill > 0; fill -= static_cast<long long>(block.size()))
    out.write(block.data(), static_cast<std::streamsize>(fill < 4096 ? fill : 4096));
  out.close();
  if (statvfs(dir.c_str(), &fs) != 0)
    return -1;
  return static_cast<long long>(fs.f_bavail) * static_cast<long long>(fs.f_frsize);
}

// Gives back the room leave_room took.
inline void take_room_back(const std::string &dir)
{
  unlink((dir + "/.filler").c_str());
}

}  // namespace store_refusal
