// The SQLite backend as the front end sees it: start-up check of the files, and the clean.
// The start-up runs once per process, so each start is a child process.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "vant_dm_busy.h"
#include "vant_dm_clean.h"
#include "vant_dm_db.h"
#include "vant_dm_journal.h"
#include "vant_dm_pal.h"
#include "vant_dm_sqlite.h"
#include "vant_dm_test_util.h"
#include "vant_test_log.h"

namespace {

using dm_test::exists;
using dm_test::query;
using dm_test::Rows;

const char kPrimary[] = "/data/config.db";
const char kBackup[] = "/data/configbak.db";
const char kState[] = "/data/state.db";

class DmSqliteTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    dm_sqlite_set_db_path("/data/", "/data/");
    dm_test::clear_data();
  }
};

// Starts the backend in a fresh process; gives the start-up's log lines that say what it found.
std::string start_backend(void)
{
  return dm_test::in_child([] {
    vant_test_log log;
    vant_dm_ops ops{};
    sqlite_reg(&ops);
    std::string out;
    for (const std::string &l : log.texts())
      if (l.rfind("database", 0) == 0 || l.rfind("sqlite_ver", 0) == 0 ||
          l.rfind("dm_sqlite_check_database", 0) == 0)
        out += l;
    return out;
  });
}

TEST_F(DmSqliteTest, FirstStartWritesTheVersionRowThroughTheJournal)
{
  EXPECT_EQ(start_backend(), "database no ver_num\n");
  for (const char *path : {kPrimary, kBackup}) {
    EXPECT_EQ(query(path, "select sql from sqlite_master"),
              (Rows{{"CREATE TABLE SQL_VER_TAB (id integer not null,key text not null,type "
                     "integer not null,len integer not null,crc integer not null,value blob)"}}));
    EXPECT_EQ(query(path, "select id,key,type,len,crc,hex(value) from SQL_VER_TAB"),
              (Rows{{"65537", "SQL_VER_KEY", "3", "4", "0", "01000100"}}))
        << path;
  }
  EXPECT_EQ(query(kState, "select key,item_table,id,item_key,type,len,state from state"),
            (Rows{{"write_state", "SQL_VER_TAB", "65537", "SQL_VER_KEY", "3", "4", "102"}}));

  // The next start finds its version and a finished journal.
  EXPECT_EQ(start_backend(),
            "sqlite_ver & database_ver is same\n"
            "dm_sqlite_check_database len: 4\n"
            "dm_sqlite_check_database suc, no need sync\n");
}

TEST_F(DmSqliteTest, SecondRegistrationOnlyFillsTheTable)
{
  std::string out = dm_test::in_child([] {
    vant_dm_ops first{}, second{};
    sqlite_reg(&first);
    dm_test::clear_data();
    vant_test_log log;
    sqlite_reg(&second);
    bool filled = second.write && second.read && second.clean && second.def_write &&
                  second.def_read && second.ver_read && second.def_ver_read &&
                  memcmp(&first, &second, sizeof first) == 0;
    return std::string(filled ? "filled " : "empty ") +
           (log.count("sqlite_already reg\n") > 0 ? "already " : "") +
           (exists(kPrimary) || exists(kBackup) || exists(kState) ? "touched" : "untouched");
  });
  EXPECT_EQ(out, "filled already untouched");
}

// Stores the version row and a DEVICE row as a finished write would, then leaves the journal
// as a write cut short after the primary, with a newer value in the primary only.
void cut_short_after_primary(uint32_t version)
{
  ASSERT_EQ(dm_pal_write("SQL_VER_TAB", 65537, "SQL_VER_KEY", 3, &version, 4), 0);
  ASSERT_EQ(dm_pal_write("DEVICE", 0x20004, "TIMEZONE", 5, "old", 3), 0);
  ASSERT_EQ(dm_write_db(kPrimary, "DEVICE", 0x20004, "TIMEZONE", 5, "newer", 5), 0);
  ASSERT_EQ(dm_write_state_db("DEVICE", 0x20004, "TIMEZONE", 5, 5, 101), 0);
}

Rows backup_timezone()
{
  return query(kBackup, "select value from DEVICE where key='TIMEZONE'");
}

TEST_F(DmSqliteTest, StartRepairsTheJournalOnlyWhenTheVersionMatches)
{
  struct Case {
    const char *name;
    uint32_t version;
    const char *log;
    const char *backup;
  } cases[] = {
      {"same version", DM_SQLITE_VERSION,
       "sqlite_ver & database_ver is same\ndm_sqlite_check_database read primary\n", "newer"},
      {"older store", 0x00010000, "sqlite_ver update to new,database is old\n", "old"},
      {"newer store", 0x00010002, "sqlite_ver rollback to old,database is new\n", "old"},
      {"no version", 0, "database no update_cb ,clean db\n", "old"},
  };
  for (const Case &c : cases) {
    SetUp();
    cut_short_after_primary(c.version);
    EXPECT_EQ(start_backend(), c.log) << c.name;
    EXPECT_EQ(backup_timezone(), Rows{{c.backup}}) << c.name;
    EXPECT_EQ(query(kState, "select state from state"), Rows{{"101"}}) << c.name;
  }

  // A write an earlier build had only begun, which the primary took: the backup follows it.
  SetUp();
  cut_short_after_primary(DM_SQLITE_VERSION);
  query(kState, "update state set state=100");
  start_backend();
  EXPECT_EQ(backup_timezone(), Rows{{"newer"}});
}

TEST_F(DmSqliteTest, StartLeavesFilesItCannotTrust)
{
  // The version table without its row.
  const uint32_t version = DM_SQLITE_VERSION;
  ASSERT_EQ(dm_pal_write("SQL_VER_TAB", 65537, "SQL_VER_KEY", 3, &version, 4), 0);
  for (const char *path : {kPrimary, kBackup})
    query(path, "delete from SQL_VER_TAB");
  EXPECT_EQ(start_backend(), "database other err\n");
  EXPECT_EQ(query(kPrimary, "select count(*) from SQL_VER_TAB"), Rows{{"0"}});

  // Both copies fail their check value.
  SetUp();
  ASSERT_EQ(dm_pal_write("SQL_VER_TAB", 65537, "SQL_VER_KEY", 3, &version, 4), 0);
  for (const char *path : {kPrimary, kBackup})
    query(path, "update SQL_VER_TAB set crc=7");
  EXPECT_EQ(start_backend(), "database bad err,clean db\n");
  EXPECT_EQ(query(kBackup, "select crc from SQL_VER_TAB"), Rows{{"7"}});

  // A damaged primary: the backup answers, the versions match.
  SetUp();
  ASSERT_EQ(dm_pal_write("SQL_VER_TAB", 65537, "SQL_VER_KEY", 3, &version, 4), 0);
  query(kPrimary, "update SQL_VER_TAB set crc=7");
  EXPECT_EQ(start_backend().rfind("sqlite_ver & database_ver is same\n", 0), 0u);
}

// A copy that is no database any more is replaced by the sound one at start, so writes work again.
TEST_F(DmSqliteTest, StartRestoresACopyThatIsNoDatabase)
{
  const uint32_t version = DM_SQLITE_VERSION;
  for (bool primary : {true, false}) {
    SetUp();
    ASSERT_EQ(dm_pal_write("SQL_VER_TAB", 65537, "SQL_VER_KEY", 3, &version, 4), 0);
    ASSERT_EQ(dm_pal_write("DEVICE", 0x20005, "TIMEZONE", 5, "UTC-8", 5), 0);
    const char *bad = primary ? kPrimary : kBackup;
    std::ofstream(bad, std::ios::trunc) << std::string(8192, 'g');
    // One start repairs and then writes.
    EXPECT_EQ(dm_test::in_child([] {
                vant_dm_ops ops{};
                sqlite_reg(&ops);
                return std::to_string(dm_pal_write("DEVICE", 0x20005, "TIMEZONE", 5, "UTC+1", 5));
              }),
              "0")
        << (primary ? "primary" : "backup");
    for (const char *path : {kPrimary, kBackup}) {
      EXPECT_EQ(query(path, "pragma integrity_check"), Rows{{"ok"}}) << path;
      EXPECT_EQ(query(path, "select value from DEVICE"), Rows{{"UTC+1"}}) << path;
    }
  }
  // Both damaged: nothing is touched.
  SetUp();
  std::ofstream(kPrimary, std::ios::trunc) << std::string(8192, 'g');
  std::ofstream(kBackup, std::ios::trunc) << std::string(8192, 'h');
  start_backend();
  EXPECT_EQ(dm_test::read_file(kPrimary), std::string(8192, 'g'));
}

// A journal that is no database any more fails every write that names it, until the next start
// replaces it by a new one; the copies keep what they hold.
TEST_F(DmSqliteTest, StartReplacesAJournalThatIsNoDatabase)
{
  const uint32_t version = DM_SQLITE_VERSION;
  ASSERT_EQ(dm_pal_write("SQL_VER_TAB", 65537, "SQL_VER_KEY", 3, &version, 4), 0);
  ASSERT_EQ(dm_pal_write("DEVICE", 0x20005, "TIMEZONE", 5, "UTC-8", 5), 0);
  std::mt19937 random(7);
  std::string noise(8192, '\0');
  for (char &c : noise)
    c = static_cast<char>(random());
  std::ofstream(kState, std::ios::trunc | std::ios::binary) << noise;
  const std::string primary = dm_test::read_file(kPrimary), backup = dm_test::read_file(kBackup);

  // Damaged while running: refused, saying why, nothing changed.
  {
    vant_test_log log;
    EXPECT_EQ(dm_pal_write("DEVICE", 0x20005, "TIMEZONE", 5, "UTC+1", 5), -1);
    EXPECT_TRUE(log.has("attach /data/state.db failed: file is not a database\n")) << log.all();
  }
  EXPECT_EQ(dm_test::read_file(kPrimary), primary);
  EXPECT_EQ(dm_test::read_file(kBackup), backup);
  EXPECT_EQ(dm_test::read_file(kState), noise);

  EXPECT_EQ(dm_test::in_child([] {
              vant_test_log log;
              vant_dm_ops ops{};
              sqlite_reg(&ops);
              return std::to_string(
                  log.count("journal /data/state.db damaged, a new one is started\n"));
            }),
            "1");
  EXPECT_TRUE(dm_test::read_file(kState) != noise) << "the damaged journal stayed";
  EXPECT_EQ(dm_test::read_file(kPrimary), primary);
  EXPECT_EQ(dm_test::read_file(kBackup), backup);

  // The start after it writes again.
  EXPECT_EQ(dm_test::in_child([] {
              vant_dm_ops ops{};
              sqlite_reg(&ops);
              return std::to_string(dm_pal_write("DEVICE", 0x20005, "TIMEZONE", 5, "UTC+1", 5));
            }),
            "0");
  for (const char *path : {kPrimary, kBackup})
    EXPECT_EQ(query(path, "select value from DEVICE"), Rows{{"UTC+1"}}) << path;
  EXPECT_EQ(query(kState, "select item_key,state from state"), (Rows{{"TIMEZONE", "102"}}));
}

// A crash inside a write is no damage: the copy's own journal puts it back. It is neither replaced
// by the other copy nor left with a journal that belongs to other pages.
TEST_F(DmSqliteTest, StartRecoversACopyFromItsHotJournal)
{
  const uint32_t version = DM_SQLITE_VERSION;
  for (bool primary : {true, false}) {
    SetUp();
    ASSERT_EQ(dm_pal_write("SQL_VER_TAB", 65537, "SQL_VER_KEY", 3, &version, 4), 0);
    ASSERT_EQ(dm_pal_write("DEVICE", 0x20005, "TIMEZONE", 5, "UTC-8", 5), 0);
    // The copies' pages differ: only this one has a further table.
    const char *cut = primary ? kPrimary : kBackup;
    query(cut, "create table PAD (v blob); "
               "with recursive n(i) as (select 1 union all select i+1 from n where i<200) "
               "insert into PAD select zeroblob(900) from n");
    // The schema change puts the copy's first page into its journal.
    dm_test::kill_inside_transaction(cut,
                                     "create table PAD2 (x); update PAD set v=randomblob(900)");
    ASSERT_TRUE(exists(std::string(cut) + "-journal"));

    start_backend();
    for (const char *path : {kPrimary, kBackup}) {
      EXPECT_EQ(query(path, "pragma integrity_check"), Rows{{"ok"}}) << path;
      EXPECT_EQ(query(path, "select value from DEVICE"), Rows{{"UTC-8"}}) << path;
    }
    EXPECT_EQ(query(cut, "select count(*) from PAD where v=zeroblob(900)"), Rows{{"200"}}) << cut;
  }
}

// A store an earlier build left with a write cut short (cut_short_after_primary), each copy marked
// with its own name, so that a copy put in the place of the other shows.
void earlier_build_store(void)
{
  cut_short_after_primary(DM_SQLITE_VERSION);
  for (const char *path : {kPrimary, kBackup})
    query(path, std::string("create table MARK (v); insert into MARK values('") + path + "')");
}

// Both copies hold the primary's value of the cut write, each still itself; the journal stays.
void expect_cut_write_finished(void)
{
  for (const char *path : {kPrimary, kBackup}) {
    EXPECT_EQ(query(path, "select value from DEVICE where key='TIMEZONE'"), Rows{{"newer"}})
        << path;
    EXPECT_EQ(query(path, "select v from MARK"), Rows{{path}});
  }
  EXPECT_EQ(query(kState, "select state from state"), Rows{{"101"}});
}

// The log lines of the capture that tell of busy or damaged files and of the start check.
std::string busy_or_damaged(const vant_test_log &log)
{
  std::string out;
  for (const std::string &l : log.texts())
    if (l.find("busy") != std::string::npos || l.find("damaged") != std::string::npos ||
        l.find("start check") != std::string::npos)
      out += l;
  return out;
}

// Lets go of a held file on a thread of its own once the start has logged that it waits for it,
// two statement waits later: the start is then seen waiting longer than a statement would, however
// long it took to come to the file. Joined when it goes out of scope.
class let_go_once_waited {
 public:
  let_go_once_waited(dm_test::file_holder *holder, const vant_test_log &log)
  {
    if (!holder)
      return;
    thread_ = std::thread([holder, &log] {
      const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(2);
      while (!log.has("busy, waiting") && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      std::this_thread::sleep_for(std::chrono::milliseconds(2 * kDmBusyWaitMs));
      holder->release();
    });
  }
  ~let_go_once_waited()
  {
    if (thread_.joinable())
      thread_.join();
  }
  let_go_once_waited(const let_go_once_waited &) = delete;
  let_go_once_waited &operator=(const let_go_once_waited &) = delete;

 private:
  std::thread thread_;
};

// Starts the backend in a fresh process; gives what it logged of busy or damaged files. A holder
// given is let go of once the start waits for its file.
std::string start_busy_or_damaged(dm_test::file_holder *held = nullptr)
{
  return dm_test::in_child([held] {
    vant_test_log log;
    let_go_once_waited let_go(held, log);
    vant_dm_ops ops{};
    sqlite_reg(&ops);
    return busy_or_damaged(log);
  });
}

// A file another process holds locked across the start, for longer than a statement waits, is
// busy, not damaged: the start waits for it, replaces or removes nothing, and finishes the write
// an earlier build cut short.
TEST_F(DmSqliteTest, StartWaitsForAFileAnotherProcessHolds)
{
  for (const char *held : {kPrimary, kBackup, kState}) {
    SCOPED_TRACE(held);
    SetUp();
    earlier_build_store();
    dm_test::file_holder holder(held);
    ASSERT_TRUE(holder.held());
    EXPECT_EQ(start_busy_or_damaged(&holder), std::string("database ") + held + " busy, waiting\n");
    holder.release();
    expect_cut_write_finished();
  }
}

// A damaged copy is still restored when the other one is only busy at first.
TEST_F(DmSqliteTest, StartRestoresADamagedCopyFromOneThatWasBusy)
{
  const uint32_t version = DM_SQLITE_VERSION;
  ASSERT_EQ(dm_pal_write("SQL_VER_TAB", 65537, "SQL_VER_KEY", 3, &version, 4), 0);
  ASSERT_EQ(dm_pal_write("DEVICE", 0x20005, "TIMEZONE", 5, "UTC-8", 5), 0);
  std::ofstream(kPrimary, std::ios::trunc) << std::string(8192, 'g');
  dm_test::file_holder holder(kBackup);
  ASSERT_TRUE(holder.held());
  EXPECT_EQ(start_busy_or_damaged(&holder),
            "database /data/configbak.db busy, waiting\n"
            "database /data/config.db damaged, restored from /data/configbak.db\n");
  holder.release();
  for (const char *path : {kPrimary, kBackup}) {
    EXPECT_EQ(query(path, "pragma integrity_check"), Rows{{"ok"}}) << path;
    EXPECT_EQ(query(path, "select value from DEVICE"), Rows{{"UTC-8"}}) << path;
  }
}

// A file still held when the start's wait is over is left as it is; the start's check of the store
// is done before the next write, which is refused while the file stays held (it would find it busy
// too) and leaves every file as it was. Once the file is free the write an earlier build cut short
// is finished first, then the new one is written.
TEST_F(DmSqliteTest, AStartCheckABusyFileHeldUpIsDoneBeforeTheNextWrite)
{
  for (const char *held : {kPrimary, kBackup, kState}) {
    SCOPED_TRACE(held);
    SetUp();
    earlier_build_store();
    dm_test::file_holder holder(held);
    ASSERT_TRUE(holder.held());
    std::string out = dm_test::in_child([&holder] {
      vant_test_log log;
      vant_dm_ops ops{};
      sqlite_reg(&ops);
      vant_dm_item_locator loc = {"DEVICE", "LOG_LVL", VANT_DM_TYPE_INT32};
      const int32_t level = 4;
      std::vector<std::string> before;
      for (const char *path : {kPrimary, kBackup, kState})
        before.push_back(dm_test::read_file(path));
      std::string s = "refused " + std::to_string(ops.write(0x20007, &loc, &level, 4));
      size_t i = 0;
      for (const char *path : {kPrimary, kBackup, kState})
        if (dm_test::read_file(path) != before[i++])
          s += std::string(" ") + path + " changed";
      holder.release();
      s += ", written " + std::to_string(ops.write(0x20007, &loc, &level, 4)) + "\n";
      return s + busy_or_damaged(log);
    });
    EXPECT_EQ(out, std::string("refused -1, written 0\n") + "database " + held +
                       " busy, waiting\n"
                       "database " + held + " busy, left as it is\n"
                       "store busy, its start check is done before the next write\n"
                       "write refused: the store is busy, its start check is not done\n"
                       "start check of the store done\n");
    holder.release();
    for (const char *path : {kPrimary, kBackup}) {
      EXPECT_EQ(query(path, "select value from DEVICE where key='TIMEZONE'"), Rows{{"newer"}})
          << path;
      EXPECT_EQ(query(path, "select hex(value) from DEVICE where key='LOG_LVL'"),
                Rows{{"04000000"}})
          << path;
      EXPECT_EQ(query(path, "select v from MARK"), Rows{{path}});
    }
    EXPECT_EQ(query(kState, "select item_key,state from state"), (Rows{{"LOG_LVL", "102"}}));
  }
}

// The clean keeps its numbered copies in the backup directory.
class DmCleanTest : public DmSqliteTest {
 protected:
  std::string dir = dm_sqlite_backup_dir();

  void SetUp() override
  {
    DmSqliteTest::SetUp();
    mkdir("/mnt/vendor/nvdata", 0755);
    for (const std::string &name : listing())
      unlink((dir + name).c_str());
    const uint32_t version = DM_SQLITE_VERSION;
    ASSERT_EQ(dm_pal_write("SQL_VER_TAB", 65537, "SQL_VER_KEY", 3, &version, 4), 0);
    std::ofstream("/data/DefItems.db") << "defaults";
  }
  std::vector<std::string> listing()
  {
    std::vector<std::string> names;
    if (DIR *d = opendir(dir.c_str())) {
      while (dirent *e = readdir(d))
        if (e->d_name[0] != '.')
          names.push_back(e->d_name);
      closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  void expect_files_removed(const char *name)
  {
    for (const char *path : {kPrimary, kBackup, kState})
      EXPECT_FALSE(exists(path)) << name << " " << path;
    EXPECT_TRUE(exists("/data/DefItems.db")) << name;
  }
};

TEST_F(DmCleanTest, WithoutBackupRemovesTheThreeFiles)
{
  std::ofstream(dir + "2020-01-01_00_00_00.db1") << "old copy";
  std::ofstream("/data/config.db-journal") << "stale";
  EXPECT_EQ(dm_pal_check_db_exist(), 0);
  EXPECT_EQ(dm_sqlite_clean(0), 0);
  expect_files_removed("flag 0");
  EXPECT_FALSE(exists("/data/config.db-journal"));
  EXPECT_EQ(listing(), std::vector<std::string>{"2020-01-01_00_00_00.db1"});
  EXPECT_EQ(dm_pal_check_db_exist(), -1);
}

TEST_F(DmCleanTest, WithBackupKeepsAtMostThreeNumberedCopies)
{
  const std::string primary = dm_test::read_file(kPrimary);
  const std::regex dated(R"(\d{4}-\d\d-\d\d_\d\d_\d\d_\d\d\.db(\d))");
  struct Case {
    std::vector<std::string> before;
    std::vector<std::string> kept;  // the old copies left, in order of their new numbers
  } cases[] = {
      {{}, {}},
      {{"a.db1"}, {"a.db1"}},
      {{"a.db1", "b.db2"}, {"a.db1", "b.db2"}},
      {{"a.db1", "b.db2", "c.db3"}, {"b.db1", "c.db2"}},
      // Only "*.db<digit>" files count; others stay where they are.
      {{"a.db1", "b.db2", "c.db3", "notes.txt", "other.db"}, {"b.db1", "c.db2"}},
  };
  for (const Case &c : cases) {
    SetUp();
    for (const std::string &name : c.before)
      std::ofstream(dir + name) << name;
    ASSERT_EQ(dm_sqlite_clean(1), 0);
    expect_files_removed("flag 1");

    std::vector<std::string> copies, others;
    std::string made;
    for (const std::string &name : listing()) {
      std::smatch m;
      if (std::regex_match(name, m, dated)) {
        EXPECT_TRUE(made.empty()) << name;
        made = name;
        EXPECT_EQ(m[1], std::to_string(c.kept.size() + 1)) << name;
        EXPECT_EQ(dm_test::read_file(dir + name), primary);
      } else {
        copies.push_back(name);
      }
    }
    EXPECT_FALSE(made.empty());
    std::vector<std::string> want = c.kept;
    for (const std::string &name : c.before)
      if (name.find(".db") == std::string::npos || name.back() < '0' || name.back() > '9')
        want.push_back(name);
    std::sort(want.begin(), want.end());
    EXPECT_EQ(copies, want);
    // What a rotated copy holds moves with it.
    for (const std::string &name : c.kept)
      EXPECT_EQ(dm_test::read_file(dir + name).substr(0, 2), name.substr(0, 1) + ".");
  }
}

TEST_F(DmCleanTest, NothingIsRemovedWhenTheCopyFails)
{
  std::ofstream(dir + "a.db1") << "a";
  std::ofstream(dir + "b.db2") << "b";
  std::ofstream(dir + "c.db3") << "c";
  // No backup directory at all.
  for (const std::string &name : listing())
    unlink((dir + name).c_str());
  rmdir(dir.c_str());
  EXPECT_EQ(dm_sqlite_clean(1), -1);
  EXPECT_EQ(dm_pal_check_db_exist(), 0);
  EXPECT_TRUE(exists(kState));

  // No primary to copy: the old copies stay too.
  SetUp();
  std::ofstream(dir + "a.db1") << "a";
  std::ofstream(dir + "b.db2") << "b";
  std::ofstream(dir + "c.db3") << "c";
  unlink(kPrimary);
  EXPECT_EQ(dm_sqlite_clean(1), -1);
  EXPECT_EQ(listing(), (std::vector<std::string>{"a.db1", "b.db2", "c.db3"}));
  EXPECT_TRUE(exists(kBackup));
}

TEST_F(DmCleanTest, AFileThatCannotBeRemovedStopsTheClean)
{
  unlink(kBackup);
  vant_test_log log;
  EXPECT_EQ(dm_sqlite_clean(0), -1);
  EXPECT_FALSE(exists(kPrimary));
  EXPECT_TRUE(exists(kState));
  EXPECT_TRUE(log.count("unlink bak error: No such file or directory\n") > 0);
}

}  // namespace
