// The daemon on a module whose /data is empty: it creates its databases, and it reads and clears
// the boot count in the "oeminfo" partition without touching the rest of that flash block.
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "daemon_fixture.h"

namespace {

using e2e::DaemonTest;

// /proc/mtd (the sandbox's fixture) names mtd2 "oeminfo": four erase blocks of 0x4000 bytes.
constexpr char kFlash[] = "/dev/mtd2";
constexpr size_t kErase = 0x4000;
constexpr size_t kBlocks = 4;
constexpr size_t kCountOffset = 64;

using Rows = std::vector<std::vector<std::string>>;

Rows query(const char *path, const char *sql)
{
  Rows rows;
  sqlite3 *db = nullptr;
  if (sqlite3_open_v2(path, &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return rows;
  }
  // The daemon's services may be writing at the same moment: wait for their lock to go.
  sqlite3_busy_timeout(db, 5000);
  sqlite3_stmt *st = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK) {
    while (sqlite3_step(st) == SQLITE_ROW) {
      std::vector<std::string> row;
      for (int i = 0; i < sqlite3_column_count(st); i++) {
        const unsigned char *t = sqlite3_column_text(st, i);
        row.push_back(t ? reinterpret_cast<const char *>(t) : "");
      }
      rows.push_back(row);
    }
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return rows;
}

class FirstStartTest : public DaemonTest {
 protected:
  void SetUp() override
  {
    DaemonTest::SetUp();
    system("rm -rf /data/* /mnt/vendor/*");
    // Every byte differs from its neighbours, so that a rewrite of anything but the count shows.
    flash_.assign(kErase * kBlocks, '\0');
    for (size_t i = 0; i < flash_.size(); i++)
      flash_[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
    int32_t three = 3;
    memcpy(&flash_[kCountOffset], &three, sizeof three);
    std::ofstream(kFlash, std::ios::binary) << flash_;
    std::ofstream(std::string(kFlash) + ".mtdinfo") << "erasesize 0x4000\n";
  }
  void TearDown() override
  {
    DaemonTest::TearDown();
    unlink(kFlash);
    unlink((std::string(kFlash) + ".mtdinfo").c_str());
  }
  std::string flash_;
};

TEST_F(FirstStartTest, CreatesDatabasesAndClearsTheBootCount)
{
  start();
  for (const char *path : {"/data/config.db", "/data/configbak.db"}) {
    EXPECT_EQ(query(path, "select sql from sqlite_master where name = 'SQL_VER_TAB'"),
              (Rows{{"CREATE TABLE SQL_VER_TAB (id integer not null,key text not null,type "
                     "integer not null,len integer not null,crc integer not null,value blob)"}}))
        << path;
    EXPECT_EQ(query(path, "select id,key,type,len,crc,hex(value) from SQL_VER_TAB"),
              (Rows{{"65537", "SQL_VER_KEY", "3", "4", "0", "01000100"}}))
        << path;
    EXPECT_EQ(query(path, "pragma integrity_check"), (Rows{{"ok"}})) << path;
  }
  // The journal holds the last write only: its "write_state" row and, for a setting of several
  // items, one "write_group" row for each further item. The services' own first writes may still
  // be under way, so wait for every row to say the write finished.
  auto journal = [] { return query("/data/state.db", "select key,state from state order by rowid"); };
  EXPECT_TRUE(e2e::wait_until([&] {
    Rows rows = journal();
    return !rows.empty() && rows[0][0] == "write_state" &&
           std::all_of(rows.begin(), rows.end(), [&](const auto &row) {
             return row[1] == "102" && (row[0] == "write_group" || &row == &rows[0]);
           });
  })) << journal().size() << " rows";

  std::vector<std::string> marks = e2e::lines_of(kmsg());
  // Each mark is found after the one before it.
  for (int at : e2e::find_in_order(marks, {"ok odm_read_oeminfo OEMINFO:3", "odm_write_oeminfo ok",
                                           "[get_set_boot_times] OK", e2e::kInitedMark}))
    EXPECT_GE(at, 0) << kmsg();
  std::string after = e2e::read_file(kFlash);
  ASSERT_EQ(after.size(), flash_.size());
  int32_t count = -1;
  memcpy(&count, &after[kCountOffset], sizeof count);
  EXPECT_EQ(count, 0);
  std::string expect = flash_;
  memset(&expect[kCountOffset], 0, sizeof count);
  EXPECT_TRUE(after == expect) << "bytes besides the boot count changed";

  // The next start finds the databases and the cleared count as they were left.
  EXPECT_EQ(stop(SIGTERM), 0);
  start();
  EXPECT_NE(kmsg().find("ok odm_read_oeminfo OEMINFO:0"), std::string::npos) << kmsg();
  EXPECT_EQ(query("/data/config.db", "select hex(value) from SQL_VER_TAB"), (Rows{{"01000100"}}));
}

}  // namespace
