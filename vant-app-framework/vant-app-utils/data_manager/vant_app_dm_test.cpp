// The data-manager front end. Registry, cache, backend start and factory-clean flag belong to
// the process, so every test runs in a fresh child process and reports what it saw as text.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "store_refusal.h"
#include "vant_app_dm.h"
#include "vant_dm_db.h"
#include "vant_dm_journal.h"
#include "vant_dm_setting.h"
#include "vant_dm_test_util.h"
#include "vant_dm_unattended.h"
#include "vant_log.h"
#include "vant_test_log.h"
#include "vant_timer.h"

namespace {

using dm_test::in_child;
using dm_test::query;
using dm_test::Rows;

const char kPrimary[] = "/data/config.db";
const char kBackup[] = "/data/configbak.db";

vant_dm_def_item g_rows[] = {
    {0x20005, {"DEVICE", "DST", 0}, 0, VANT_DM_TYPE_INT32, 4},
    {0x20004, {"DEVICE", "TIMEZONE", 0}, "UTC+8", VANT_DM_TYPE_STRING, 0},
    {0x20006, {"DEVICE", "NTP_CFG", 0}, 0, VANT_DM_TYPE_NONE, -1},
    {0x20007, {"DEVICE", "LOG_LVL", 0}, 1, VANT_DM_TYPE_INT32, 4},
    {0x2000a, {"DEVICE", "FLAG", 0}, 0x1ff, VANT_DM_TYPE_INT8, 1},
    VANT_DM_DEF_ITEM_END,
};

// A value as text: printable bytes as they are (NUL as \0), others in hex; a negative result
// in brackets.
std::string show(int rc, const void *data)
{
  if (rc < 0)
    return "<" + std::to_string(rc) + ">";
  const auto *p = static_cast<const unsigned char *>(data);
  bool text = rc > 0 && isprint(p[0]);
  for (int i = 0; i < rc; i++)
    text = text && (isprint(p[i]) || p[i] == 0);
  std::string out;
  char hex[4];
  for (int i = 0; i < rc; i++) {
    if (text) {
      out += p[i] ? std::string(1, static_cast<char>(p[i])) : "\\0";
    } else {
      snprintf(hex, sizeof hex, "%02x", p[i]);
      out += hex;
    }
  }
  return out;
}

std::string rd(const vant_dm_handle *h, vant_dm_item_id id, int32_t size = 64)
{
  unsigned char buf[512];
  memset(buf, 0xee, sizeof buf);
  int rc = vant_dm_read(h, id, buf, size);
  // Nothing may land beyond size.
  for (size_t i = static_cast<size_t>(size); i < sizeof buf; i++)
    if (buf[i] != 0xee)
      return "<overrun>";
  return show(rc, buf);
}

int wr(const vant_dm_handle *h, vant_dm_item_id id, const std::string &value)
{
  return vant_dm_write(h, id, value.data(), static_cast<int32_t>(value.size()));
}

int wr32(const vant_dm_handle *h, vant_dm_item_id id, int32_t value)
{
  return vant_dm_write(h, id, &value, sizeof value);
}

// A backend kept in memory, counting what reaches it. The timer thread writes kept items beside
// the test: the rows and the refusal are under the lock.
struct Fake {
  std::mutex lock;
  std::map<std::string, std::string> rows;
  // Refuses a write (all of its items) when it holds for one of them.
  std::function<bool(const std::string &key, const std::string &value)> refuses;
  std::atomic<int> reads{0}, writes{0}, cleans{0}, group_writes{0};
  std::atomic<int> read_result{0}, write_result{0};  // given instead when not 0
} g_fake;

int fake_store(const vant_dm_item_value *items, int32_t count)
{
  if (g_fake.write_result)
    return g_fake.write_result;
  std::lock_guard<std::mutex> lock(g_fake.lock);
  for (int32_t i = 0; i < count; i++)
    if (g_fake.refuses && g_fake.refuses(items[i].loc->item_key,
                                         std::string(static_cast<const char *>(items[i].data),
                                                     static_cast<size_t>(items[i].length)))) {
      VANT_LOG(VANT_LOG_INFO, "fake store refused\n");
      return -5;
    }
  for (int32_t i = 0; i < count; i++)
    g_fake.rows[items[i].loc->item_key].assign(static_cast<const char *>(items[i].data),
                                               static_cast<size_t>(items[i].length));
  return 0;
}

int fake_write(vant_dm_item_id id, vant_dm_item_locator *loc, const void *data, int32_t length)
{
  g_fake.writes++;
  const vant_dm_item_value item{id, loc, data, length};
  return fake_store(&item, 1);
}

int fake_write_items(const vant_dm_item_value *items, int32_t count)
{
  g_fake.group_writes++;
  return fake_store(items, count);
}

int fake_read(vant_dm_item_id, vant_dm_item_locator *loc, void *buffer, int32_t size)
{
  g_fake.reads++;
  if (g_fake.read_result)
    return g_fake.read_result;
  std::lock_guard<std::mutex> lock(g_fake.lock);
  auto it = g_fake.rows.find(loc->item_key);
  if (it == g_fake.rows.end())
    return -1;
  size_t n = std::min(it->second.size(), static_cast<size_t>(size));
  memcpy(buffer, it->second.data(), n);
  return static_cast<int>(n);
}

int fake_clean(int)
{
  g_fake.cleans++;
  return 7;
}

vant_dm_handle fake_handle(void)
{
  vant_dm_handle h{};
  h.kind = 99;  // no default-item database
  h.ops.write = fake_write;
  h.ops.read = fake_read;
  h.ops.clean = fake_clean;
  h.ops.write_items = fake_write_items;
  vant_dm_reg_def_items(g_rows);
  return h;
}

std::string counts(void)
{
  return "reads " + std::to_string(g_fake.reads) + " writes " + std::to_string(g_fake.writes);
}

class DmFrontTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    vant_dm_set_db_path(VANT_DM_KIND_SQLITE, "/data/", "/data/");
    dm_test::clear_data();
  }
};

TEST_F(DmFrontTest, ReadTakesCacheThenStoreThenDefault)
{
  std::string out = in_child([] {
    vant_dm_handle h = fake_handle();
    const int32_t five = 5;
    g_fake.rows["DST"].assign(reinterpret_cast<const char *>(&five), 4);
    std::ostringstream s;
    s << "DST " << rd(&h, 0x20005) << " " << rd(&h, 0x20005) << " " << counts() << "\n";
    vant_dm_cache_write(0x20005, "\x09\0\0\0", 4);
    s << "cached DST " << rd(&h, 0x20005) << "\n";
    // Defaults are not cached: each read asks the store again.
    s << "TIMEZONE " << rd(&h, 0x20004) << " " << rd(&h, 0x20004) << " " << counts() << "\n";
    s << "short " << rd(&h, 0x20004, 2) << " " << rd(&h, 0x20007, 3) << "\n";
    s << "no default " << rd(&h, 0x20006) << " FLAG " << rd(&h, 0x2000a) << "\n";
    g_fake.read_result = -102;
    s << "store fails " << rd(&h, 0x20007) << "\n";
    s << "unregistered " << rd(&h, 0x20099) << "\n";
    vant_dm_cache_write(0x70003, "\x07\0\0\0", 4);
    s << "cache only " << rd(&h, 0x70003) << "\n";
    char buf[4];
    s << "bad " << vant_dm_read(nullptr, 0x20005, buf, 4) << " "
      << vant_dm_read(&h, 0x20005, nullptr, 4) << " " << vant_dm_read(&h, 0x20005, buf, 0) << "\n";
    return s.str();
  });
  EXPECT_EQ(out,
            "DST 05000000 05000000 reads 1 writes 0\n"
            "cached DST 09000000\n"
            "TIMEZONE UTC+8 UTC+8 reads 3 writes 0\n"
            "short UT 010000\n"
            "no default <-1> FLAG ff\n"
            "store fails 01000000\n"
            "unregistered <-3>\n"
            "cache only 07000000\n"
            "bad -3 -3 -3\n");
}

TEST_F(DmFrontTest, RegistrationsAddUp)
{
  static vant_dm_def_item net[] = {
      {0xd0002, {"NETWORK", "RAT_PREF", 0}, 7, VANT_DM_TYPE_INT32, 4},
      VANT_DM_DEF_ITEM_END,
  };
  std::string out = in_child([] {
    // The registry's table may be the first of the process, with handle 0.
    vant_dm_handle h = fake_handle();
    std::ostringstream s;
    s << vant_dm_reg_def_items(net) << " " << vant_dm_reg_def_items(nullptr) << " ";
    s << rd(&h, 0x20004) << " " << rd(&h, 0xd0002) << " " << g_rows[1].loc.type;
    return s.str();
  });
  EXPECT_EQ(out, "0 -3 UTC+8 07000000 5");
}

TEST_F(DmFrontTest, WriteSkipsOnlyExactlyTheCurrentValue)
{
  std::string out = in_child([] {
    vant_dm_handle h = fake_handle();
    vant_test_log log;
    std::ostringstream s;
    s << wr32(&h, 0x20005, 5) << " " << wr32(&h, 0x20005, 5);
    s << " same:" << (log.count("Try to write the same data\n") > 0);
    s << " " << counts() << "\n";
    // The default while nothing is stored counts as the current value.
    s << "default " << wr(&h, 0x20004, "UTC+8") << " " << counts() << "\n";
    // A shorter value that is the start of the current one is a change, and so is a longer one
    // that only adds zero bytes.
    wr(&h, 0x20006, "abcdef");
    s << "prefix " << wr(&h, 0x20006, "abc") << " " << counts();
    s << " store " << g_fake.rows["NTP_CFG"] << " read " << rd(&h, 0x20006) << "\n";
    s << "padded " << wr(&h, 0x20006, std::string("abc\0", 4)) << " " << counts();
    s << " read " << rd(&h, 0x20006) << "\n";
    // A refused write leaves the cache as it was.
    g_fake.write_result = -1;
    s << "refused " << wr32(&h, 0x20005, 6) << " read " << rd(&h, 0x20005) << "\n";
    s << "bad " << wr32(&h, 0x20099, 1) << " " << vant_dm_write(&h, 0x20005, nullptr, 4) << " "
      << vant_dm_write(&h, 0x20005, "x", 0) << "\n";
    return s.str();
  });
  EXPECT_EQ(out,
            "0 0 same:1 reads 1 writes 1\n"
            "default 0 reads 2 writes 1\n"
            "prefix 0 reads 3 writes 3 store abc read abc\n"
            "padded 0 reads 3 writes 4 read abc\\0\n"
            "refused -1 read 05000000\n"
            "bad -3 -3 -3\n");
}

TEST_F(DmFrontTest, ItemsOfOneSettingGoToTheStoreInOneWrite)
{
  std::string out = in_child([] {
    vant_dm_handle h = fake_handle();
    const int32_t dst = 2, level = 5;
    auto items = [&](const char *zone) {
      return std::vector<vant_dm_write_item>{{0x20005, &dst, 4},
                                             {0x20007, &level, 4},
                                             {0x20004, zone, static_cast<int32_t>(strlen(zone))}};
    };
    auto put = [&](const std::vector<vant_dm_write_item> &v) {
      return vant_dm_write_items(&h, v.data(), static_cast<int32_t>(v.size()));
    };
    auto group = [] { return " group " + std::to_string(g_fake.group_writes); };
    std::ostringstream s;
    s << "new " << put(items("UTC+2")) << " " << counts() << group() << "\n";
    s << "same " << put(items("UTC+2")) << " " << counts() << group() << "\n";
    // One item changed: the single write of that item.
    s << "one " << put(items("UTC+3")) << " " << counts() << group() << "\n";
    // Refused: nothing cached; an unknown item or a bad argument: nothing written.
    g_fake.write_result = -1;
    const int32_t other = 9;
    std::vector<vant_dm_write_item> refused = items("UTC+4");
    refused[0].data = &other;
    s << "refused " << put(refused) << " " << rd(&h, 0x20005) << " " << rd(&h, 0x20004) << group()
      << "\n";
    g_fake.write_result = 0;
    std::vector<vant_dm_write_item> unknown = refused;
    unknown[2].id = 0x20099;
    std::vector<vant_dm_write_item> empty = refused;
    empty[1].length = 0;
    s << "bad " << put(unknown) << " " << put(empty) << " " << vant_dm_write_items(&h, nullptr, 1)
      << " " << vant_dm_write_items(&h, refused.data(), 0) << group() << "\n";
    s << "stored " << g_fake.rows["DST"].size() << g_fake.rows["LOG_LVL"].size()
      << g_fake.rows["TIMEZONE"];
    return s.str();
  });
  EXPECT_EQ(out,
            "new 0 reads 3 writes 0 group 1\n"
            "same 0 reads 3 writes 0 group 1\n"
            "one 0 reads 3 writes 1 group 1\n"
            "refused -1 02000000 UTC+3 group 2\n"
            "bad -3 -3 -3 -3 group 2\n"
            "stored 44UTC+3");
}

// A setting is stored and applied together: apply runs only once the store took the items, and
// a failed apply puts their earlier values back, so that the store and what is in effect agree.
TEST_F(DmFrontTest, ASettingIsStoredAndAppliedTogetherOrNotAtAll)
{
  struct Case {
    const char *name;
    int store_result, apply_result;
    const char *expected;  // result, apply calls, DST then TIMEZONE as read and as stored
  } cases[] = {
      {"taken", 0, 0, "0 1 07000000 UTC+7 07000000 UTC+7"},
      {"store refuses", -102, 0, "-102 0 02000000 UTC+2 02000000 UTC+2"},
      {"apply fails", 0, 502, "502 1 02000000 UTC+2 02000000 UTC+2"},
  };
  for (const Case &c : cases) {
    std::string out = in_child([&] {
      vant_dm_handle h = fake_handle();
      auto put = [&](int32_t dst, const char *zone, const std::function<int()> &apply) {
        const vant_dm_write_item items[] = {{0x20005, &dst, 4},
                                            {0x20004, zone, static_cast<int32_t>(strlen(zone))}};
        return vant_dm_write_setting(&h, items, 2, apply);
      };
      if (put(2, "UTC+2", [] { return 0; }) != 0)
        return std::string("first setting failed");
      g_fake.write_result = c.store_result;
      int applied = 0;
      int rc = put(7, "UTC+7", [&] { return ++applied, c.apply_result; });
      g_fake.write_result = 0;
      std::ostringstream s;
      s << rc << " " << applied << " " << rd(&h, 0x20005) << " " << rd(&h, 0x20004) << " "
        << show(4, g_fake.rows["DST"].data()) << " " << g_fake.rows["TIMEZONE"];
      return s.str();
    });
    EXPECT_EQ(out, c.expected) << c.name;
  }
}

TEST_F(DmFrontTest, AShortReadStillCachesTheWholeValue)
{
  std::string out = in_child([] {
    vant_dm_handle h = fake_handle();
    std::string big(300, 'v');
    big[299] = 'w';
    g_fake.rows["NTP_CFG"] = big;
    std::ostringstream s;
    s << rd(&h, 0x20006, 4) << " ";
    std::string whole = rd(&h, 0x20006, 400);
    s << whole.size() << whole.substr(298) << " " << counts() << "\n";
    // The same value again, written in full, is recognised as unchanged.
    s << wr(&h, 0x20006, big) << " " << counts();
    return s.str();
  });
  EXPECT_EQ(out, "vvvv 300vw reads 2 writes 0\n0 reads 2 writes 0");
}

TEST_F(DmFrontTest, AfterAFactoryCleanOnlyTheCacheChanges)
{
  std::string out = in_child([] {
    vant_dm_handle h = fake_handle();
    wr32(&h, 0x20007, 3);
    vant_dm_handle no_clean = h;
    no_clean.ops.clean = nullptr;
    std::ostringstream s;
    s << vant_dm_clean_database(&no_clean, 0) << " ";
    s << vant_dm_clean_database(&h, 0) << " ";
    s << vant_dm_clean_database(&h, 1) << " cleans " << g_fake.cleans << "\n";
    const int32_t five = 5;
    g_fake.rows["DST"].assign(reinterpret_cast<const char *>(&five), 4);
    s << "write " << wr32(&h, 0x20005, 8) << " " << counts() << "\n";
    s << "read " << rd(&h, 0x20005) << " " << rd(&h, 0x20007) << " " << rd(&h, 0x20004) << " "
      << counts() << "\n";
    return s.str();
  });
  EXPECT_EQ(out,
            "0 7 0 cleans 1\n"
            "write 0 reads 1 writes 1\n"
            "read 08000000 03000000 UTC+8 reads 1 writes 1\n");
}

// The log of the start start_and makes (a child process has one).
const vant_test_log *g_start_log;

// The real backend, across process restarts: each call is a start of the daemon.
std::string start_and(const std::function<std::string(vant_dm_handle *)> &fn)
{
  return in_child([&] {
    vant_test_log log;
    g_start_log = &log;
    vant_dm_handle *h = vant_dm_ops_new(VANT_DM_KIND_SQLITE);
    vant_dm_reg_def_items(g_rows);
    return fn(h);
  });
}

std::string first_start(void)
{
  return g_start_log->count("database no ver_num\n") > 0 ? "first start " : "";
}

TEST_F(DmFrontTest, SettingsSurviveARestart)
{
  EXPECT_EQ(start_and([](vant_dm_handle *h) {
              std::ostringstream s;
              s << first_start() << wr32(h, 0x20007, 3)
                << wr(h, 0x20004, std::string("Asia/Tokyo\0", 11));
              return s.str();
            }),
            "first start 00");
  for (const char *path : {kPrimary, kBackup})
    EXPECT_EQ(query(path, "select id,key,type,len,hex(value) from DEVICE order by key"),
              (Rows{{"131079", "LOG_LVL", "3", "4", "03000000"},
                    {"131076", "TIMEZONE", "5", "11", "417369612F546F6B796F00"}}))
        << path;
  EXPECT_EQ(start_and([](vant_dm_handle *h) {
              std::ostringstream s;
              s << first_start() << rd(h, 0x20007) << " " << rd(h, 0x20004) << " "
                << rd(h, 0x20005);
              // Opening again in the same process finds the backend running.
              vant_dm_handle *again = vant_dm_ops_new(VANT_DM_KIND_SQLITE);
              s << (g_start_log->count("sqlite_already reg\n") > 0 ? " already " : " ")
                << rd(again, 0x20007);
              return s.str();
            }),
            "03000000 Asia/Tokyo\\0 00000000 already 03000000");
  // Looking for a default has made an empty default-item database.
  EXPECT_EQ(query("/data/DefItems.db", "select count(*) from sqlite_master"), Rows{{"0"}});
}

TEST_F(DmFrontTest, ADamagedPrimaryIsServedFromTheBackup)
{
  start_and([](vant_dm_handle *h) { return std::to_string(wr(h, 0x20004, "UTC+2")); });
  std::ofstream(kPrimary, std::ios::trunc) << std::string(4096, 'g');
  EXPECT_EQ(start_and([](vant_dm_handle *h) { return rd(h, 0x20004); }), "UTC+2");
}

// A write the backup copy refuses (it cannot be opened) fails whole: the running process and the
// next start read the old value, which both copies hold, and the journal still names the write
// before. A write cut short after the primary, as an earlier version left it in a crash, is
// completed into the backup at the next start.
TEST_F(DmFrontTest, ARefusedWriteStaysOldACutShortOneIsCompletedAtTheNextStart)
{
  EXPECT_EQ(start_and([](vant_dm_handle *h) {
              std::ostringstream s;
              s << wr(h, 0x20004, "old") << " ";
              // The backup copy cannot be opened.
              vant_dm_set_db_path(VANT_DM_KIND_SQLITE, "/data/", "/nowhere/");
              s << wr(h, 0x20004, "new") << " " << rd(h, 0x20004);
              return s.str();
            }),
            "0 -1 old");
  EXPECT_EQ(query("/data/state.db", "select state,len from state"), (Rows{{"102", "3"}}));
  EXPECT_EQ(start_and([](vant_dm_handle *h) { return rd(h, 0x20004); }), "old");
  for (const char *path : {kPrimary, kBackup})
    EXPECT_EQ(query(path, "select value from DEVICE"), Rows{{"old"}}) << path;

  ASSERT_EQ(dm_write_db(kPrimary, "DEVICE", 0x20004, "TIMEZONE", 5, "new", 3), 0);
  ASSERT_EQ(dm_write_state_db("DEVICE", 0x20004, "TIMEZONE", 5, 3, DM_WRITE_BACKUP_BEGUN), 0);
  EXPECT_EQ(start_and([](vant_dm_handle *h) { return rd(h, 0x20004); }), "new");
  EXPECT_EQ(query(kBackup, "select value,crc from DEVICE"),
            query(kPrimary, "select value,crc from DEVICE"));
}

// The store refuses the last item of a setting part-way through its write: the setting reads
// wholly old, in the running process and after a restart, until a write of it succeeds whole.
TEST_F(DmFrontTest, ASettingRefusedPartWayReadsWhollyOld)
{
  auto setting = [](vant_dm_handle *h) {
    return rd(h, 0x20005) + " " + rd(h, 0x20007) + " " + rd(h, 0x20004);
  };
  auto write_setting = [](vant_dm_handle *h, int32_t dst, int32_t level, const char *zone) {
    const vant_dm_write_item items[] = {
        {0x20005, &dst, 4}, {0x20007, &level, 4}, {0x20004, zone, int32_t(strlen(zone))}};
    return vant_dm_write_items(h, items, 3);
  };
  EXPECT_EQ(start_and([&](vant_dm_handle *h) {
              std::ostringstream s;
              s << write_setting(h, 2, 3, "old") << " ";
              query(kPrimary, store_refusal::refuse_item_sql("DEVICE", "TIMEZONE"));
              s << write_setting(h, 4, 5, "new") << " " << setting(h);
              return s.str();
            }),
            "0 -1 02000000 03000000 old");
  for (const char *path : {kPrimary, kBackup})
    EXPECT_EQ(query(path, "select key,hex(value) from DEVICE order by key"),
              (Rows{{"DST", "02000000"}, {"LOG_LVL", "03000000"}, {"TIMEZONE", "6F6C64"}}))
        << path;
  EXPECT_EQ(start_and([&](vant_dm_handle *h) {
              std::string before = setting(h);
              query(kPrimary, store_refusal::kAcceptAllSql);
              return before + " " + std::to_string(write_setting(h, 4, 5, "new"));
            }),
            "02000000 03000000 old 0");
  EXPECT_EQ(start_and(setting), "04000000 05000000 new");
}

// Writes no client waits for that the store refuses are written once it takes them again, unless
// the item got a newer value meanwhile; a refused write outside an unattended scope stays refused.
TEST_F(DmFrontTest, AnUnattendedWriteTheStoreRefusedIsWrittenLater)
{
  EXPECT_EQ(start_and([](vant_dm_handle *h) {
              vant_timer_init();
              std::ostringstream s;
              s << wr(h, 0x2000a, "\x02") << " ";  // the table, for the refusal's triggers
              query(kPrimary, store_refusal::refuse_when_sql(
                                  "DEVICE", "new.key in ('DST','LOG_LVL') or "
                                            "(new.key='TIMEZONE' and new.value=X'5554432B31')"));
              s << wr32(h, 0x20007, 3) << " ";
              {
                vant_dm_unattended_scope unattended;
                // Kept in this order and written again in it: DST, the last, shows a round done.
                s << wr(h, 0x20004, "UTC+1") << " ";
                // A setting is never stored later without the act that puts it in effect.
                const int32_t level = 4;
                const vant_dm_write_item setting[] = {{0x20007, &level, 4}};
                s << vant_dm_write_setting(h, setting, 1, [] { return 0; }) << " ";
                s << wr32(h, 0x20005, 5) << " ";
              }
              s << wr(h, 0x20004, "UTC+3") << " ";
              query(kPrimary, store_refusal::kAcceptAllSql);
              const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
              while (rd(h, 0x20005) != "05000000" && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
              s << "| " << rd(h, 0x20005) << " " << rd(h, 0x20007) << " " << rd(h, 0x20004);
              return s.str();
            }),
            "0 -1 -1 -1 -1 0 | 05000000 01000000 UTC+3");
  for (const char *path : {kPrimary, kBackup})
    EXPECT_EQ(query(path, "select key,hex(value) from DEVICE order by key"),
              (Rows{{"DST", "05000000"}, {"FLAG", "02"}, {"TIMEZONE", "5554432B33"}}))
        << path;
}

// The rules of the kept writes, over the backend in memory. DST and LOG_LVL are the items under
// test; TIMEZONE, kept last, makes a round happen where nothing else would be kept.
namespace kept {

const vant_dm_item_id kDst = 0x20005, kLevel = 0x20007, kZone = 0x20004;

void refuse(const std::function<bool(const std::string &, const std::string &)> &when)
{
  std::lock_guard<std::mutex> lock(g_fake.lock);
  g_fake.refuses = when;
}

// Refuses every write of these keys.
void refuse_keys(std::vector<std::string> keys)
{
  refuse([keys](const std::string &key, const std::string &) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
  });
}

void accept_all(void)
{
  refuse(nullptr);
}

// The stored value of key as text, or "none".
std::string stored(const std::string &key)
{
  std::lock_guard<std::mutex> lock(g_fake.lock);
  auto it = g_fake.rows.find(key);
  return it == g_fake.rows.end() ? "none"
                                 : show(static_cast<int>(it->second.size()), it->second.data());
}

// Waits (with a generous ceiling) until done holds; done's last answer.
bool wait_for(const std::function<bool()> &done)
{
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!done() && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return done();
}

bool logged(const vant_test_log &log, const std::string &text)
{
  return wait_for([&] { return log.count(text) > 0; });
}

const char kAllStored[] = "kept writes all stored\n";

int unattended(const vant_dm_handle *h, std::vector<std::pair<vant_dm_item_id, int32_t>> values)
{
  vant_dm_unattended_scope scope;
  std::vector<vant_dm_write_item> items;
  for (const auto &v : values)
    items.push_back({v.first, &v.second, 4});
  return vant_dm_write_items(h, items.data(), static_cast<int32_t>(items.size()));
}

// TIMEZONE refused and kept after the rest, then every write taken: once the kept writes are all
// stored, whatever was still kept before it landed.
void keep_zone_then_accept_all(const vant_dm_handle *h, const vant_test_log &log)
{
  refuse_keys({"TIMEZONE"});
  {
    vant_dm_unattended_scope scope;
    wr(h, kZone, "UTC+9");
  }
  accept_all();
  logged(log, kAllStored);
}

// The setting DST = 2 whose apply fails, while the store refuses DST 1, its earlier value, and
// nothing else. Its result, DST as read and as stored.
std::string put_back_refused(const vant_dm_handle *h)
{
  wr32(h, kDst, 1);
  refuse([](const std::string &key, const std::string &value) {
    return key == "DST" && value == std::string("\x01\0\0\0", 4);
  });
  const int32_t two = 2;
  const vant_dm_write_item items[] = {{kDst, &two, 4}};
  int rc = vant_dm_write_setting(h, items, 1, [] { return 502; });
  return std::to_string(rc) + " " + rd(h, kDst) + " " + stored("DST");
}

// A write of DST 1, its stored value, while DST 2 is kept: what is kept of it is forgotten.
std::string held_forgets(const vant_dm_handle *h, const vant_test_log &log,
                         const std::function<int(int32_t)> &write_one)
{
  wr32(h, kDst, 1);
  refuse_keys({"DST"});
  unattended(h, {{kDst, 2}});
  std::string rc = std::to_string(write_one(1));
  keep_zone_then_accept_all(h, log);
  return rc + " " + rd(h, kDst) + " " + stored("DST");
}

struct Rule {
  const char *name;
  std::function<std::string(const vant_dm_handle *, const vant_test_log &)> run;
  const char *expected;
};

const Rule kRules[] = {
    {"vant_dm_write of the stored value forgets the kept one",
     [](const vant_dm_handle *h, const vant_test_log &log) {
       return held_forgets(h, log, [h](int32_t v) { return wr32(h, kDst, v); });
     },
     "0 01000000 01000000"},
    {"vant_dm_write_items of the stored value forgets the kept one",
     [](const vant_dm_handle *h, const vant_test_log &log) {
       return held_forgets(h, log, [h](int32_t v) {
         const vant_dm_write_item items[] = {{kDst, &v, 4}};
         return vant_dm_write_items(h, items, 1);
       });
     },
     "0 01000000 01000000"},
    // The first kept value, DST 1, cannot land while LOG_LVL is refused; the second lands first.
    {"two kept values of one item land in the order they were written",
     [](const vant_dm_handle *h, const vant_test_log &log) {
       refuse_keys({"DST", "LOG_LVL"});
       unattended(h, {{kDst, 1}, {kLevel, 3}});
       unattended(h, {{kDst, 2}});
       refuse_keys({"LOG_LVL"});
       logged(log, "kept write of DEVICE DST stored\n");
       accept_all();
       logged(log, kAllStored);
       return stored("DST") + " " + stored("LOG_LVL");
     },
     "02000000 03000000"},
    {"a round the store still refuses is followed by another",
     [](const vant_dm_handle *h, const vant_test_log &log) {
       refuse_keys({"DST"});
       unattended(h, {{kDst, 2}});
       logged(log, "kept writes still refused, tried again in 2 s\n");
       accept_all();
       logged(log, kAllStored);
       return stored("DST");
     },
     "02000000"},
    {"a kept value that lands is what a read gives",
     [](const vant_dm_handle *h, const vant_test_log &log) {
       wr32(h, kDst, 1);
       refuse_keys({"DST"});
       unattended(h, {{kDst, 2}});
       std::string before = rd(h, kDst);
       accept_all();
       logged(log, kAllStored);
       return before + " " + rd(h, kDst);
     },
     "01000000 02000000"},
    {"a factory clean drops what is kept",
     [](const vant_dm_handle *h, const vant_test_log &log) {
       wr32(h, kDst, 1);
       refuse_keys({"DST"});
       unattended(h, {{kDst, 2}});
       vant_dm_clean_database(h, 0);
       accept_all();
       const char dropped[] = "kept writes dropped: the store was cleaned\n";
       wait_for([&] { return log.count(dropped) + log.count(kAllStored) > 0; });
       return std::string(log.count(dropped) ? "dropped " : "stored ") + stored("DST");
     },
     "dropped 01000000"},
    {"a put-back the store refuses is read at once and stored later",
     [](const vant_dm_handle *h, const vant_test_log &log) {
       std::string at_once = put_back_refused(h);
       accept_all();
       logged(log, kAllStored);
       return at_once + " | " + stored("DST");
     },
     "502 01000000 02000000 | 01000000"},
    // The cache holds the value put back, the store not yet: a write of it is no newer value.
    {"a write of the value put back leaves the put-back kept",
     [](const vant_dm_handle *h, const vant_test_log &log) {
       std::string at_once = put_back_refused(h);
       std::string rc = std::to_string(wr32(h, kDst, 1));
       accept_all();
       logged(log, kAllStored);
       return at_once + " | " + rc + " " + stored("DST");
     },
     "502 01000000 02000000 | 0 01000000"},
    // Each refusal may be the store's whole busy wait, which a client's write waits out too.
    {"a round ends at the first refusal",
     [](const vant_dm_handle *h, const vant_test_log &log) {
       refuse([](const std::string &, const std::string &) { return true; });
       unattended(h, {{kDst, 2}});
       unattended(h, {{kLevel, 2}});
       {
         vant_dm_unattended_scope scope;
         wr(h, kZone, "UTC+9");
       }
       logged(log, "kept writes still refused, tried again in 2 s\n");
       // The store's refusals from the last write kept to the end of the first round.
       int tries = -1;
       for (const std::string &text : log.texts()) {
         if (text == "refused write kept, tried again within 1 s\n")
           tries = 0;
         else if (text == "fake store refused\n" && tries >= 0)
           tries++;
         else if (text == "kept writes still refused, tried again in 2 s\n")
           break;
       }
       return std::to_string(tries);
     },
     "1"},
    {"a write refused for good does not hold back the others",
     [](const vant_dm_handle *h, const vant_test_log &) {
       refuse_keys({"DST", "LOG_LVL"});
       unattended(h, {{kLevel, 2}});
       unattended(h, {{kDst, 2}});
       refuse_keys({"LOG_LVL"});
       wait_for([&] { return stored("DST") == "02000000"; });
       return stored("DST") + " " + stored("LOG_LVL");
     },
     "02000000 none"},
};

}  // namespace kept

// Each rule of the kept writes alone, each in a process of its own.
TEST_F(DmFrontTest, TheRulesOfTheKeptWrites)
{
  for (const kept::Rule &rule : kept::kRules) {
    std::string out = in_child([&] {
      vant_timer_init();
      vant_test_log log;
      vant_dm_handle h = fake_handle();
      return rule.run(&h, log);
    });
    EXPECT_EQ(out, rule.expected) << rule.name;
  }
}

TEST_F(DmFrontTest, DefaultsComeFromAMatchingDefaultItemDatabase)
{
  std::string out = in_child([] {
    vant_dm_handle *h = vant_dm_ops_new(VANT_DM_KIND_SQLITE);
    std::ostringstream s;
    s << vant_dm_construct_def_database(VANT_DM_KIND_SQLITE) << " ";
    vant_dm_reg_def_items(g_rows);
    s << vant_dm_construct_def_database(VANT_DM_KIND_SQLITE) << "\n";
    query("/data/DefItems.db", "update DEVICE set value=cast('UTC+1' as blob), type=6 where "
                               "key='TIMEZONE'");
    s << rd(h, 0x20004) << " type " << g_rows[1].loc.type << " " << rd(h, 0x20007) << " "
      << rd(h, 0x20006) << "\n";
    // Another version: the compiled-in defaults again.
    query("/data/DefItems.db", "update SQL_VER_TAB set value=x'02000100'");
    s << rd(h, 0x20004) << " " << rd(h, 0x20007);
    return s.str();
  });
  EXPECT_EQ(out, "-1 0\nUTC+1 type 6 01000000 <-1>\nUTC+8 01000000");
  EXPECT_EQ(query("/data/DefItems.db", "select key,type,len,hex(value) from DEVICE order by key"),
            (Rows{{"DST", "3", "4", "00000000"},
                  {"FLAG", "1", "1", "FF"},
                  {"LOG_LVL", "3", "4", "01000000"},
                  {"TIMEZONE", "6", "5", "5554432B31"}}));
}

TEST_F(DmFrontTest, AFactoryRestoreLeavesNoDatabasesBehind)
{
  EXPECT_EQ(start_and([](vant_dm_handle *h) {
              std::ostringstream s;
              s << wr32(h, 0x20007, 3) << " ";
              s << vant_dm_clean_database(h, 0) << " ";
              s << wr32(h, 0x20007, 4) << " " << rd(h, 0x20007) << " ";
              s << (dm_test::exists(kPrimary) || dm_test::exists(kBackup) ||
                    dm_test::exists("/data/state.db"));
              return s.str();
            }),
            "0 0 0 04000000 0");
  EXPECT_EQ(start_and([](vant_dm_handle *h) { return first_start() + rd(h, 0x20007); }),
            "first start 01000000");
}

// Counts the database files opened and the rollback journals (one for each file a write
// transaction changes).
struct Counting {
  static sqlite3_vfs *real;
  static sqlite3_vfs vfs;
  static int files, transactions;

  static int open(sqlite3_vfs *, const char *name, sqlite3_file *file, int flags, int *out)
  {
    files += (flags & SQLITE_OPEN_MAIN_DB) != 0;
    transactions += (flags & SQLITE_OPEN_MAIN_JOURNAL) != 0;
    return real->xOpen(real, name, file, flags, out);
  }
  static void install()
  {
    real = sqlite3_vfs_find(nullptr);
    vfs = *real;
    vfs.zName = "counting";
    vfs.xOpen = open;
    sqlite3_vfs_register(&vfs, 1);
  }
  static std::string take()
  {
    std::string s = std::to_string(files) + "/" + std::to_string(transactions);
    files = transactions = 0;
    return s;
  }
};
sqlite3_vfs *Counting::real;
sqlite3_vfs Counting::vfs;
int Counting::files, Counting::transactions;

TEST_F(DmFrontTest, AWriteOpensNoMoreThanTheDoubleWriteNeeds)
{
  EXPECT_EQ(start_and([](vant_dm_handle *h) {
              Counting::install();
              std::ostringstream s;
              // The first write also looks for the current value: both copies (no table yet),
              // then the default, whose version check opens the store and the default database.
              // Then the primary, the backup and the journal change in one transaction.
              wr32(h, 0x20007, 3);
              s << Counting::take() << " ";
              // The same three files; the journal's record is the one it holds, so SQLite leaves
              // that file alone.
              wr32(h, 0x20007, 4);
              s << Counting::take() << " ";
              wr32(h, 0x20007, 4);
              rd(h, 0x20007);
              s << Counting::take();
              return s.str();
            }),
            "7/3 3/2 0/0");
}

}  // namespace
