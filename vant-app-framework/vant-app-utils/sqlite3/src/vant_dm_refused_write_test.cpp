// A double write refused at a step after the primary's commit: both copies keep what they held,
// also after the repair of the next start; and a crash at any point of such a write, its undo
// included, leaves each copy and every read all old or all new.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "store_refusal.h"
#include "vant_dm_db.h"
#include "vant_dm_journal.h"
#include "vant_dm_pal.h"
#include "vant_dm_test_util.h"

namespace {

using dm_test::query;
using dm_test::Rows;

const char kPrimary[] = "/data/config.db";
const char kBackup[] = "/data/configbak.db";
const char kState[] = "/data/state.db";
const char *const kKeys[] = {"DIAG", "ADB", "SYSCMD"};

// The values of one write: the first n items of DEVICE.
struct Values {
  std::vector<std::string> text;
  std::vector<dm_db_row> rows() const
  {
    std::vector<dm_db_row> r;
    for (size_t i = 0; i < text.size(); i++)
      r.push_back({"DEVICE", 0x2000d + static_cast<int32_t>(i), kKeys[i], 6, text[i].data(),
                   static_cast<int32_t>(text[i].size())});
    return r;
  }
};

// The shape of the store before the refused write.
struct Shape {
  const char *name;
  Values old_values;  // written first; none: the store of a first start, DEVICE not there yet
  Values new_values;
};
const Shape kShapes[] = {
    {"one item", {{"d0"}}, {{"d1!"}}},
    {"setting", {{"d0", "a0", "s0"}}, {{"d1!", "a1!", "s1!"}}},
    {"setting, first write", {{}}, {{"d1!", "a1!", "s1!"}}},
};

// Every table of a copy with its rows (triggers aside): what the copy holds.
Rows contents(const char *path)
{
  Rows all;
  for (const auto &t : query(path, "select name from sqlite_master where type='table' order by name"))
    for (auto &row : query(path, "select '" + t[0] + "',* from " + t[0] + " order by key"))
      all.push_back(row);
  return all;
}

// The items of the write in a copy (none when it has no DEVICE table).
Rows items_in(const char *path)
{
  if (query(path, "select 1 from sqlite_master where name='DEVICE'").empty())
    return {};
  return query(path, "select id,key,type,len,crc,hex(value) from DEVICE where key in "
                     "('DIAG','ADB','SYSCMD') order by key");
}

// Each item as a read gives it, or its negative result.
std::string reads(size_t n)
{
  std::string out;
  for (size_t i = 0; i < n; i++) {
    char buf[16] = {};
    int rc = dm_pal_read("DEVICE", kKeys[i], buf, sizeof buf);
    out += (rc > 0 ? std::string(buf, static_cast<size_t>(rc)) : "<" + std::to_string(rc) + ">") + " ";
  }
  return out;
}

std::string journal_state()
{
  Rows r = query(kState, "select state from state where key='write_state'");
  return r.empty() ? "" : r[0][0];
}

// A store that refuses one step of the write of the rows, and takes it again once removed.
struct Fault {
  const char *name;
  void (*apply)(const char *last_key);
  void (*remove)();
  bool on_backup;
  const char *journal_after;  // the journal's state once the write was refused
};

void run_sql(const char *path, const std::string &sql)
{
  ASSERT_EQ(store_refusal::store_sql(sql, path), SQLITE_OK) << path << ": " << sql;
}

const Fault kFaults[] = {
    {"backup refuses the last item",
     [](const char *key) { run_sql(kBackup, store_refusal::refuse_item_sql("DEVICE", key)); },
     [] { run_sql(kBackup, store_refusal::kAcceptAllSql); }, true, "101"},
    {"backup read-only", [](const char *) { ASSERT_TRUE(store_refusal::set_write_version(kBackup, 3)); },
     [] { ASSERT_TRUE(store_refusal::set_write_version(kBackup, 1)); }, true, "101"},
    {"journal refuses 101", [](const char *) { run_sql(kState, store_refusal::refuse_journal_sql(101)); },
     [] { run_sql(kState, store_refusal::kAcceptAllSql); }, false, "100"},
    {"journal refuses 102", [](const char *) { run_sql(kState, store_refusal::refuse_journal_sql(102)); },
     [] { run_sql(kState, store_refusal::kAcceptAllSql); }, false, "101"},
};

class DmRefusedWriteTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    dm_sqlite_set_db_path("/data/", "/data/");
    dm_test::clear_data();
  }
  // The store of the shape, as a started daemon has it (with its version row), and the fault.
  void prepare(const Shape &shape, const Fault &fault)
  {
    SetUp();
    const uint32_t version = 0x00010001;
    ASSERT_EQ(dm_pal_write("SQL_VER_TAB", 65537, "SQL_VER_KEY", 3, &version, 4), 0);
    std::vector<dm_db_row> rows = shape.old_values.rows();
    if (!rows.empty()) {
      ASSERT_EQ(dm_pal_write_rows(rows.data(), rows.size()), 0);
    }
    fault.apply(kKeys[shape.new_values.text.size() - 1]);
  }
};

TEST_F(DmRefusedWriteTest, BothCopiesKeepTheOldValuesAlsoAfterTheNextStart)
{
  for (const Shape &shape : kShapes) {
    for (const Fault &fault : kFaults) {
      SCOPED_TRACE(std::string(shape.name) + ": " + fault.name);
      prepare(shape, fault);
      const size_t n = shape.new_values.text.size();
      const Rows primary = contents(kPrimary), backup = contents(kBackup);
      const std::string old_reads = reads(n);
      std::vector<dm_db_row> rows = shape.new_values.rows();

      EXPECT_EQ(dm_pal_write_rows(rows.data(), rows.size()), -1);
      EXPECT_EQ(contents(kPrimary), primary);
      EXPECT_EQ(contents(kBackup), backup);
      EXPECT_EQ(reads(n), old_reads);
      EXPECT_EQ(journal_state(), fault.journal_after);

      // The next start, with the fault still there and once it is gone: its repair brings
      // nothing new back.
      dm_sqlite_check_database();
      fault.remove();
      dm_sqlite_check_database();
      EXPECT_EQ(contents(kPrimary), primary);
      EXPECT_EQ(contents(kBackup), backup);
      EXPECT_EQ(reads(n), old_reads);

      // Taken, the write reaches both copies.
      ASSERT_EQ(dm_pal_write_rows(rows.data(), rows.size()), 0);
      EXPECT_EQ(items_in(kBackup), items_in(kPrimary));
      EXPECT_EQ(reads(n), "d1! " + std::string(n > 1 ? "a1! s1! " : ""));
      EXPECT_EQ(journal_state(), "102");
    }
  }
}

// The unix file system calls that change a file; the process dies before the one numbered
// g_crash_at, as if killed there.
int g_calls, g_crash_at;
sqlite3_syscall_ptr g_real[5];
const char *const kCalls[] = {"write", "pwrite", "pwrite64", "ftruncate", "unlink"};

void tick()
{
  if (++g_calls == g_crash_at)
    _exit(42);
}
template <int I, typename R, typename... A>
R counted(A... a)
{
  tick();
  return reinterpret_cast<R (*)(A...)>(g_real[I])(a...);
}
const sqlite3_syscall_ptr kCounted[] = {
    reinterpret_cast<sqlite3_syscall_ptr>(counted<0, ssize_t, int, const void *, size_t>),
    reinterpret_cast<sqlite3_syscall_ptr>(counted<1, ssize_t, int, const void *, size_t, off_t>),
    reinterpret_cast<sqlite3_syscall_ptr>(counted<2, ssize_t, int, const void *, size_t, off64_t>),
    reinterpret_cast<sqlite3_syscall_ptr>(counted<3, int, int, off_t>),
    reinterpret_cast<sqlite3_syscall_ptr>(counted<4, int, const char *>),
};

// Runs the write in a child that dies before its crash_at-th change to a file. True when it
// died there; false when the write ended first.
bool write_killed_at(int crash_at, const std::vector<dm_db_row> &rows)
{
  fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    sqlite3_vfs *vfs = sqlite3_vfs_find("unix");
    for (int i = 0; i < 5; i++) {
      g_real[i] = vfs->xGetSystemCall(vfs, kCalls[i]);
      if (g_real[i])
        vfs->xSetSystemCall(vfs, kCalls[i], kCounted[i]);
    }
    g_crash_at = crash_at;
    dm_pal_write_rows(rows.data(), rows.size());
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 42;
}

struct Files {
  std::string primary, backup, state;
  Files() : primary(dm_test::read_file(kPrimary)), backup(dm_test::read_file(kBackup)),
            state(dm_test::read_file(kState)) {}
  void put_back() const
  {
    dm_test::clear_data();
    std::ofstream(kPrimary, std::ios::binary) << primary;
    std::ofstream(kBackup, std::ios::binary) << backup;
    std::ofstream(kState, std::ios::binary) << state;
  }
};

TEST_F(DmRefusedWriteTest, ACrashAnywhereInARefusedWriteLeavesItWholeOldOrWholeNew)
{
  for (const Shape &shape : {kShapes[1], kShapes[2]}) {
    for (const Fault &fault : kFaults) {
      SCOPED_TRACE(std::string(shape.name) + ": " + fault.name);
      prepare(shape, fault);
      const size_t n = shape.new_values.text.size();
      const std::vector<dm_db_row> rows = shape.new_values.rows();
      const Files before;
      const Rows old_primary = items_in(kPrimary), old_backup = items_in(kBackup);
      const std::string old_reads = reads(n);
      // What the write stores once the store takes it.
      fault.remove();
      ASSERT_EQ(dm_pal_write_rows(rows.data(), rows.size()), 0);
      const Rows new_items = items_in(kPrimary);
      const std::string new_reads = reads(n);

      int crash_at = 1;
      for (;; crash_at++) {
        ASSERT_LT(crash_at, 1000) << "the write never ends";
        before.put_back();
        if (!write_killed_at(crash_at, rows))
          break;
        SCOPED_TRACE("killed before change " + std::to_string(crash_at));
        // The next start.
        dm_sqlite_check_database();
        const std::string got = reads(n);
        EXPECT_TRUE(got == old_reads || got == new_reads) << got;
        const Rows primary = items_in(kPrimary), backup = items_in(kBackup);
        EXPECT_TRUE(primary == old_primary || primary == new_items);
        EXPECT_TRUE(backup == old_backup || backup == new_items);
        // Only a crash before the journal said 101 can leave the backup behind (reads take the
        // primary); after that, the repair makes the copies agree where the backup takes it.
        if (!fault.on_backup && journal_state() != "100") {
          EXPECT_EQ(backup, primary);
        }
      }
      EXPECT_GT(crash_at, 10);  // the kills did land inside the write
    }
  }
}

}  // namespace
