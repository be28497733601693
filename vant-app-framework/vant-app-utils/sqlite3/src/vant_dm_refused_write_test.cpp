// A double write the store refuses, whatever refuses it (a copy's trigger, a copy SQLite only
// reads, the journal, a /data without room): both copies and the journal keep what they held, at
// once and after the repair of the next start, also when a crash cuts the write short anywhere;
// and a commit that SQLite reports failed after it stood counts as done.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "store_refusal.h"
#include "vant_dm_db.h"
#include "vant_dm_journal.h"
#include "vant_dm_pal.h"
#include "vant_dm_test_util.h"
#include "vant_test_log.h"

namespace {

using dm_test::query;
using dm_test::Rows;

const char kData[] = "/data";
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

// The store before the write, and the write.
struct Shape {
  const char *name;
  Values old_values;  // written first; none: the store of a first start, DEVICE not there yet
  Values new_values;
};
const Shape kShapes[] = {
    {"one item", {{"d0"}}, {{"d1!"}}},
    {"setting", {{"d0", "a0", "s0"}}, {{"d1!", "a1!", "s1!"}}},
    {"setting, first write", {{}}, {{"d1!", "a1!", "s1!"}}},
    {"new items beside a stored one", {{"d0"}}, {{"d1!", "a1!", "s1!"}}},
    // A refused write then reads as written in its first item: only the others tell.
    {"setting whose first item keeps its value", {{"d0", "a0", "s0"}}, {{"d0", "a1!", "s1!"}}},
};

// Every table of a file with its rows (triggers aside): what the file holds.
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

// Something that makes the store refuse the write of the rows, and that can be taken away.
// room: the bytes /data has left, for the faults that leave it little room.
struct Fault {
  std::string name;
  std::function<void(const char *last_key)> apply;
  std::function<void()> remove;
  long long room = -1;
};

void run_sql(const char *path, const std::string &sql)
{
  ASSERT_EQ(store_refusal::store_sql(sql, path), SQLITE_OK) << path << ": " << sql;
}

Fault refusing_copy(const char *name, const char *path)
{
  return {name, [path](const char *key) { run_sql(path, store_refusal::refuse_item_sql("DEVICE", key)); },
          [path] { run_sql(path, store_refusal::kAcceptAllSql); }};
}

const Fault kReadOnlyBackup = {
    "backup read-only", [](const char *) { ASSERT_TRUE(store_refusal::set_write_version(kBackup, 3)); },
    [] { ASSERT_TRUE(store_refusal::set_write_version(kBackup, 1)); }};

const Fault kJournalRefuses = {
    "journal refuses its record", [](const char *) { run_sql(kState, store_refusal::refuse_journal_sql(102)); },
    [] { run_sql(kState, store_refusal::kAcceptAllSql); }};

Fault room_left(long long bytes)
{
  return {std::to_string(bytes / 1024) + " KiB left on /data",
          [bytes](const char *) { ASSERT_EQ(store_refusal::leave_room(kData, bytes), bytes); },
          [] { store_refusal::take_room_back(kData); }, bytes};
}

// The faults that refuse whatever the shape.
std::vector<Fault> refusals()
{
  return {refusing_copy("primary refuses the last item", kPrimary),
          refusing_copy("backup refuses the last item", kBackup), kReadOnlyBackup, kJournalRefuses};
}

class DmRefusedWriteTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    dm_sqlite_set_db_path("/data/", "/data/");
    store_refusal::take_room_back(kData);
    dm_test::clear_data();
  }
  void TearDown() override { store_refusal::take_room_back(kData); }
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

// What the files hold and a read of the first n items gives.
struct Seen {
  Rows primary, backup, journal;
  std::string reads;
  explicit Seen(size_t n)
      : primary(contents(kPrimary)), backup(contents(kBackup)), journal(contents(kState)),
        reads(::reads(n))
  {
  }
  void expect_now(size_t n) const
  {
    const Seen now(n);
    EXPECT_EQ(now.primary, primary);
    EXPECT_EQ(now.backup, backup);
    EXPECT_EQ(now.journal, journal);
    EXPECT_EQ(now.reads, reads);
  }
};

// A write taken: both copies hold its items, the journal names it as done.
void expect_taken(const Values &values)
{
  const size_t n = values.text.size();
  std::string want;
  for (const std::string &v : values.text)
    want += v + " ";
  EXPECT_EQ(reads(n), want);
  EXPECT_EQ(items_in(kBackup), items_in(kPrimary));
  EXPECT_EQ(query(kState, "select item_key,state from state where key='write_state'"),
            (Rows{{"DIAG", "102"}}));
}

TEST_F(DmRefusedWriteTest, EveryFileKeepsWhatItHeldAlsoAfterTheNextStart)
{
  for (const Shape &shape : kShapes) {
    // The refusals, then ever more room, up to the first in which the write fits.
    std::vector<Fault> faults = refusals();
    for (long long kib = 0; kib <= 64; kib += 4)
      faults.push_back(room_left(kib * 1024));
    int refused_for_room = 0, taken_in_room = 0;
    for (const Fault &fault : faults) {
      SCOPED_TRACE(std::string(shape.name) + ": " + fault.name);
      prepare(shape, fault);
      const size_t n = shape.new_values.text.size();
      std::vector<dm_db_row> rows = shape.new_values.rows();
      const Seen before(n);

      const int rc = dm_pal_write_rows(rows.data(), rows.size());
      if (rc == 0 && fault.room >= 0) {
        taken_in_room++;
        fault.remove();
        expect_taken(shape.new_values);
        break;
      }
      EXPECT_EQ(rc, -1);
      refused_for_room += fault.room >= 0;
      before.expect_now(n);
      // The next start, with the fault still there and once it is gone: its repair brings
      // nothing new in.
      dm_sqlite_check_database();
      fault.remove();
      dm_sqlite_check_database();
      before.expect_now(n);

      ASSERT_EQ(dm_pal_write_rows(rows.data(), rows.size()), 0);
      expect_taken(shape.new_values);
    }
    // The rooms tried reach from a write that cannot begin to one that fits.
    EXPECT_GT(refused_for_room, 1) << shape.name;
    EXPECT_EQ(taken_in_room, 1) << shape.name;
  }
}

// The unix file system calls that change a file, counted while a write runs: each is recorded as
// "call file", and from the one numbered g_crash_at on none reaches its file (nor does a new file
// appear), so that the files stay as a process killed before that change leaves them. Killing a
// child instead would cost a fork of this sanitized process for every change.
enum { kOpen, kWrite, kPwrite, kPwrite64, kFtruncate, kUnlink, kCallCount };
const char *const kCalls[kCallCount] = {"open", "write", "pwrite", "pwrite64", "ftruncate", "unlink"};
sqlite3_syscall_ptr g_real[kCallCount];
int g_calls, g_crash_at;
std::vector<std::string> *g_record;

bool crashed()
{
  return g_crash_at > 0 && g_calls >= g_crash_at;
}

// A file's name without its folder and without the random part of a super-journal's name.
std::string file_kind(const std::string &path)
{
  std::string name = path.substr(path.rfind('/') + 1);
  size_t mj = name.find("-mj");
  return mj == std::string::npos ? name : name.substr(0, mj + 3);
}
template <typename... Rest>
std::string changed_file(int fd, Rest...)
{
  char link[64], path[PATH_MAX] = {};
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  return readlink(link, path, sizeof path - 1) > 0 ? path : "?";
}
std::string changed_file(const char *path)
{
  return path;
}

template <int I, typename R, typename... A>
R counted(A... a)
{
  g_calls++;
  if (g_record)
    g_record->push_back(std::string(kCalls[I]) + " " + file_kind(changed_file(a...)));
  if (!crashed())
    return reinterpret_cast<R (*)(A...)>(g_real[I])(a...);
  if constexpr (I == kUnlink || I == kFtruncate)
    return 0;
  else
    return static_cast<R>(std::get<2>(std::make_tuple(a...)));  // the bytes "written"
}
int counted_open(const char *path, int flags, int mode)
{
  if (crashed() && (flags & O_CREAT) && access(path, F_OK) != 0) {
    errno = EACCES;
    return -1;
  }
  return reinterpret_cast<int (*)(const char *, int, int)>(g_real[kOpen])(path, flags, mode);
}
const sqlite3_syscall_ptr kCounted[kCallCount] = {
    reinterpret_cast<sqlite3_syscall_ptr>(counted_open),
    reinterpret_cast<sqlite3_syscall_ptr>(counted<kWrite, ssize_t, int, const void *, size_t>),
    reinterpret_cast<sqlite3_syscall_ptr>(counted<kPwrite, ssize_t, int, const void *, size_t, off_t>),
    reinterpret_cast<sqlite3_syscall_ptr>(
        counted<kPwrite64, ssize_t, int, const void *, size_t, off64_t>),
    reinterpret_cast<sqlite3_syscall_ptr>(counted<kFtruncate, int, int, off_t>),
    reinterpret_cast<sqlite3_syscall_ptr>(counted<kUnlink, int, const char *>),
};

// Runs the write with the calls counted: crash_at 0 runs it whole and records its changes into
// record; otherwise nothing from its crash_at-th change on reaches the files. The write's result.
int run_write(const std::vector<dm_db_row> &rows, int crash_at,
              std::vector<std::string> *record = nullptr)
{
  sqlite3_vfs *vfs = sqlite3_vfs_find("unix");
  for (int i = 0; i < kCallCount; i++) {
    g_real[i] = vfs->xGetSystemCall(vfs, kCalls[i]);
    if (g_real[i])
      vfs->xSetSystemCall(vfs, kCalls[i], kCounted[i]);
  }
  g_calls = 0;
  g_crash_at = crash_at;
  g_record = record;
  int rc = dm_pal_write_rows(rows.data(), rows.size());
  g_crash_at = 0;
  g_record = nullptr;
  for (int i = 0; i < kCallCount; i++)
    if (g_real[i])
      vfs->xSetSystemCall(vfs, kCalls[i], g_real[i]);
  return rc;
}

// The changes where a crash may leave something of its own: the first and the last of each run
// of changes of one kind (one call on one file). Numbered from 1.
std::vector<int> crash_points(const std::vector<std::string> &changes)
{
  std::vector<int> points;
  for (size_t i = 0; i < changes.size(); i++) {
    const bool first = i == 0 || changes[i] != changes[i - 1];
    const bool last = i + 1 == changes.size() || changes[i] != changes[i + 1];
    if (first || last)
      points.push_back(static_cast<int>(i) + 1);
  }
  return points;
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

class DmCrashInRefusedWriteTest : public DmRefusedWriteTest {
 protected:
  // The most room (in steps of 4 KiB) in which the shape's write is still refused: the refusal
  // that comes last in the write.
  long long latest_refusing_room(const Shape &shape)
  {
    const std::vector<dm_db_row> rows = shape.new_values.rows();
    long long refused = -4096, taken = 64 * 1024;
    while (taken - refused > 4096) {
      const long long room = (refused + taken) / 2 / 4096 * 4096;
      prepare(shape, room_left(room));
      (dm_pal_write_rows(rows.data(), rows.size()) == 0 ? taken : refused) = room;
    }
    return refused;
  }
};

TEST_F(DmCrashInRefusedWriteTest, ACrashAnywhereLeavesTheFilesAllOld)
{
  size_t crashes = 0;
  for (const Shape &shape : kShapes) {
    std::vector<Fault> faults = refusals();
    const long long latest = latest_refusing_room(shape);
    ASSERT_GT(latest, 0) << shape.name;
    faults.push_back(room_left(0));
    faults.push_back(room_left(latest));
    for (const Fault &fault : faults) {
      SCOPED_TRACE(std::string(shape.name) + ": " + fault.name);
      prepare(shape, fault);
      const size_t n = shape.new_values.text.size();
      const std::vector<dm_db_row> rows = shape.new_values.rows();
      const Files before_files;
      const Seen before(n);

      std::vector<std::string> changes;
      ASSERT_EQ(run_write(rows, 0, &changes), -1) << "the fault refuses the write";
      for (int crash_at : crash_points(changes)) {
        SCOPED_TRACE("killed before " + changes[static_cast<size_t>(crash_at) - 1] + " (change " +
                     std::to_string(crash_at) + ")");
        before_files.put_back();
        run_write(rows, crash_at);
        crashes++;
        // The next start.
        dm_sqlite_check_database();
        before.expect_now(n);
      }
    }
  }
  EXPECT_GT(crashes, 100u);  // the crashes did land inside the writes
}

// SQLite removes the super-journal, which commits the write to every file, and then reports the
// removal failed: the write stands, so the caller must hear it was done.
int g_super_journals_removed;
int remove_then_fail(const char *path)
{
  int rc = reinterpret_cast<int (*)(const char *)>(g_real[kUnlink])(path);
  if (rc != 0 || file_kind(path) != "config.db-mj")
    return rc;
  g_super_journals_removed++;
  errno = EIO;
  return -1;
}

TEST_F(DmRefusedWriteTest, ACommitReportedFailedAfterItStoodCountsAsDone)
{
  for (const Shape &shape : kShapes) {
    SCOPED_TRACE(shape.name);
    prepare(shape, {"none", [](const char *) {}, [] {}});
    const std::vector<dm_db_row> rows = shape.new_values.rows();
    sqlite3_vfs *vfs = sqlite3_vfs_find("unix");
    g_real[kUnlink] = vfs->xGetSystemCall(vfs, "unlink");
    g_super_journals_removed = 0;
    vfs->xSetSystemCall(vfs, "unlink", reinterpret_cast<sqlite3_syscall_ptr>(remove_then_fail));
    const int rc = dm_pal_write_rows(rows.data(), rows.size());
    vfs->xSetSystemCall(vfs, "unlink", g_real[kUnlink]);
    ASSERT_EQ(g_super_journals_removed, 1);
    EXPECT_EQ(rc, 0);
    expect_taken(shape.new_values);
  }
}

// An outside tool switched a store file to WAL, which stays so for every later connection
// (sqlite3 FILE "pragma journal_mode=wal"). The file's journal mode as a new connection finds it.
void switch_to_wal(const char *path)
{
  ASSERT_EQ(query(path, "pragma journal_mode=wal"), Rows{{"wal"}}) << path;
}
std::string journal_mode(const char *path)
{
  return query(path, "pragma journal_mode")[0][0];
}

// The backup's own file takes no page from the moment the super-journal of a write of several
// files is made: the backup fails at the commit.
bool g_committing;
int open_noting_commit(const char *path, int flags, int mode)
{
  if (file_kind(path) == "config.db-mj")
    g_committing = true;
  return reinterpret_cast<int (*)(const char *, int, int)>(g_real[kOpen])(path, flags, mode);
}
template <int I, typename R, typename... A>
R backup_failing_at_commit(A... a)
{
  if (g_committing && file_kind(changed_file(a...)) == "configbak.db") {
    errno = EIO;
    return -1;
  }
  return reinterpret_cast<R (*)(A...)>(g_real[I])(a...);
}

// A file in WAL commits on its own, not with the others: a backup failing at the commit would
// leave the copies apart, and beside a WAL primary be answered OK. Each file is put back to the
// rollback journal, and the three commit together or not at all.
TEST_F(DmRefusedWriteTest, AFileSwitchedToWalIsPutBackToTheRollbackJournal)
{
  const Shape &shape = kShapes[1];
  const size_t n = shape.new_values.text.size();
  const std::vector<dm_db_row> rows = shape.new_values.rows();
  for (const char *wal : {kPrimary, kBackup, kState}) {
    SCOPED_TRACE(std::string(wal) + " in WAL");
    prepare(shape, {"none", [](const char *) {}, [] {}});
    switch_to_wal(wal);
    const Seen before(n);

    sqlite3_vfs *vfs = sqlite3_vfs_find("unix");
    const std::pair<int, sqlite3_syscall_ptr> hooks[] = {
        {kOpen, reinterpret_cast<sqlite3_syscall_ptr>(open_noting_commit)},
        {kWrite, reinterpret_cast<sqlite3_syscall_ptr>(
                     backup_failing_at_commit<kWrite, ssize_t, int, const void *, size_t>)},
        {kPwrite, reinterpret_cast<sqlite3_syscall_ptr>(
                      backup_failing_at_commit<kPwrite, ssize_t, int, const void *, size_t, off_t>)},
        {kPwrite64, reinterpret_cast<sqlite3_syscall_ptr>(
                        backup_failing_at_commit<kPwrite64, ssize_t, int, const void *, size_t, off64_t>)},
    };
    for (const auto &hook : hooks) {
      g_real[hook.first] = vfs->xGetSystemCall(vfs, kCalls[hook.first]);
      if (g_real[hook.first])
        vfs->xSetSystemCall(vfs, kCalls[hook.first], hook.second);
    }
    g_committing = false;
    const int rc = dm_pal_write_rows(rows.data(), rows.size());
    for (const auto &hook : hooks)
      if (g_real[hook.first])
        vfs->xSetSystemCall(vfs, kCalls[hook.first], g_real[hook.first]);
    ASSERT_TRUE(g_committing);

    EXPECT_EQ(rc, -1);
    before.expect_now(n);
    for (const char *path : {kPrimary, kBackup, kState})
      EXPECT_EQ(journal_mode(path), "delete") << path;
    ASSERT_EQ(dm_pal_write_rows(rows.data(), rows.size()), 0);
    expect_taken(shape.new_values);
  }
}

// A file another connection reads in WAL cannot be put back: the write is refused, logged.
TEST_F(DmRefusedWriteTest, AFileHeldInWalRefusesTheWrite)
{
  const Shape &shape = kShapes[1];
  const size_t n = shape.new_values.text.size();
  const std::vector<dm_db_row> rows = shape.new_values.rows();
  prepare(shape, {"none", [](const char *) {}, [] {}});
  switch_to_wal(kBackup);
  sqlite3 *tool = nullptr;
  ASSERT_EQ(sqlite3_open(kBackup, &tool), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(tool, "begin; select count(*) from DEVICE", nullptr, nullptr, nullptr),
            SQLITE_OK);
  const Seen before(n);
  {
    vant_test_log log;
    EXPECT_EQ(dm_pal_write_rows(rows.data(), rows.size()), -1);
    EXPECT_TRUE(log.has("/data/configbak.db not put back to the rollback journal: database is "
                        "locked\n"))
        << log.all();
  }
  before.expect_now(n);
  sqlite3_exec(tool, "commit", nullptr, nullptr, nullptr);
  sqlite3_close(tool);

  ASSERT_EQ(dm_pal_write_rows(rows.data(), rows.size()), 0);
  expect_taken(shape.new_values);
  EXPECT_EQ(journal_mode(kBackup), "delete");
}

}  // namespace
