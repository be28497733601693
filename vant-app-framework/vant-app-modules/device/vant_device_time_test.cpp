// Time zone, DST and local time: what lands in "/tmp/TZ", "/etc/localtime" and TIMEZONE.
#include "vant_device_time.h"

#include <sys/stat.h>

#include <climits>
#include <cstring>

#include "vant_app_device.h"
#include "vant_device_test_util.h"

using namespace device_test;

namespace {

// Tests the time module in the sandbox. It covers cutting a rule down to its standard part and
// parsing date text. It checks which of "/tmp/TZ" and the "/etc/localtime" link each zone and DST
// choice produces. It also covers refused zones, failed applies and the acts. The TimeZone fixture
// starts each test with DST 0, the stored zone UTC+8 and no "/tmp/TZ". It also notes the length of
// the command log, so commands() shows only the commands run since SetUp.
const char kTz[] = "/tmp/TZ";
const char kLocaltime[] = "/etc/localtime";
const char kCommands[] = "/.sandbox/commands.log";

std::string link_of(const char *path)
{
  char buf[PATH_MAX] = {};
  ssize_t n = readlink(path, buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : "<none>";
}

class TimeZone : public ::testing::Test {
 protected:
  void SetUp() override
  {
    ASSERT_EQ(vant_device_log_config_init(), 0);
    set_dst(0);
    store_zone("UTC+8");
    remove_file(kTz);
    commands_from_ = read_file(kCommands).size();
  }
  void TearDown() override
  {
    // Restores the link to Etc/UTC after tests that relink it or turn it into a folder, so each
    // test starts from a link.
    EXPECT_EQ(system("rm -rf /etc/localtime && ln -s /usr/share/zoneinfo/Etc/UTC /etc/localtime"), 0);
    set_dst(0);
    store_zone("UTC+8");
  }
  static void set_dst(int32_t dst)
  {
    ASSERT_EQ(vant_dm_write(&g_device_dm, DEVICE_DATA_DST_ID, &dst, sizeof dst), 0);
  }
  static void store_zone(const std::string &zone)
  {
    // The size counts the terminator, so the stored item reads back as a C string.
    ASSERT_EQ(vant_dm_write(&g_device_dm, DEVICE_DATA_TIMEZONE_ID, zone.c_str(),
                            static_cast<int32_t>(zone.size() + 1)),
              0);
  }
  static std::string stored_zone()
  {
    char zone[VANT_TIMEZONE_TEXT_LEN] = {};
    // The result is not checked; the buffer starts zeroed and one byte is kept back, so the
    // returned string always ends.
    vant_dm_read(&g_device_dm, DEVICE_DATA_TIMEZONE_ID, zone, sizeof zone - 1);
    return zone;
  }
  std::string commands() const { return read_file(kCommands).substr(commands_from_); }

  size_t commands_from_ = 0;
};

// The cases fix where the standard part ends: right before the daylight name or the first comma,
// with a quoted <...> name kept whole. So "CST6CDT,..." gives "CST6" and "8abc" gives "8".
TEST(TimeZoneRule, StandardPartKeepsNameAndOffset)
{
  struct {
    const char *rule;
    const char *standard;
  } cases[] = {
      {"CST6CDT,M3.2.0,M11.1.0", "CST6"},
      {"NZST-12NZDT,M9.5.0,M4.1.0/3", "NZST-12"},
      {"CST-8", "CST-8"},
      {"UTC-8", "UTC-8"},
      {"<+04>-4", "<+04>-4"},
      {"<-03>3<-02>,M3.5.0/-2,M10.5.0/-1", "<-03>3"},
      {"IST-5:30", "IST-5:30"},
      {"UTC", "UTC"},
      {"8abc", "8"},
  };
  for (const auto &c : cases) {
    char out[VANT_TIMEZONE_TEXT_LEN];
    vant_device_tz_standard_part(c.rule, out, sizeof out);
    EXPECT_STREQ(out, c.standard) << c.rule;
  }
  // A four-byte buffer keeps three characters and the terminator.
  char small[4];
  vant_device_tz_standard_part("NZST-12", small, sizeof small);
  EXPECT_STREQ(small, "NZS");
}

TEST(LocalTime, DateTextAndOffsets)
{
  struct {
    const char *text;
    int year, month, day, hour, minute, second;
    const char *zone;
  } cases[] = {
      {"2024-05-06 07:08:09 +0000\n", 2024, 5, 6, 7, 8, 9, "UTC"},
      {"2024-12-31 23:59:58 -0330\n", 2024, 12, 31, 23, 59, 58, "UTC-03:30"},
      {"2025-01-01 00:00:00 +0545\n", 2025, 1, 1, 0, 0, 0, "UTC+05:45"},
      {"2025-02-03 04:05:06 +0800", 2025, 2, 3, 4, 5, 6, "UTC+08:00"},
  };
  for (const auto &c : cases) {
    vant_device_local_time t;
    vant_device_parse_date_text(c.text, &t);
    EXPECT_EQ(t.year, c.year) << c.text;
    EXPECT_EQ(t.month, c.month) << c.text;
    EXPECT_EQ(t.day, c.day) << c.text;
    EXPECT_EQ(t.hour, c.hour) << c.text;
    EXPECT_EQ(t.minute, c.minute) << c.text;
    EXPECT_EQ(t.second, c.second) << c.text;
    EXPECT_STREQ(t.zone, c.zone) << c.text;
  }
  // The real clock, read through the date tool.
  vant_device_local_time now;
  ASSERT_EQ(vant_device_get_local_time(&now), 0);
  EXPECT_GE(now.year, 2024);
  EXPECT_GE(now.month, 1);
  EXPECT_LE(now.month, 12);
  EXPECT_GE(now.day, 1);
  EXPECT_NE(now.zone[0], '\0');
}

// Abbreviation zones are written with the offset sign flipped into POSIX form, so UTC+8 becomes
// UTC-8. With DST 0 the daylight rule is dropped, with DST 1 it is kept. The stored item keeps the
// user's text.
TEST_F(TimeZone, AbbreviationZonesWriteTheSwappedRule)
{
  struct {
    const char *zone;
    int32_t dst;
    std::string tz;  // "/tmp/TZ", terminator included
  } cases[] = {
      {"UTC+8", 0, std::string("UTC-8", 6)},
      {"GMT-3", 1, std::string("GMT+3", 6)},
      {"CST-6CDT,M3.2.0,M11.1.0", 0, std::string("CST+6", 6)},
      {"CST-6CDT,M3.2.0,M11.1.0", 1, std::string("CST+6CDT,M3.2.0,M11.1.0", 24)},
      {"IST+5:30", 0, std::string("IST-5:30", 9)},
  };
  // Each expected string includes the terminator, so "/tmp/TZ" is compared byte for byte together
  // with its trailing NUL.
  for (const auto &c : cases) {
    set_dst(c.dst);
    EXPECT_EQ(vant_device_set_timezone(c.zone), 0) << c.zone;
    EXPECT_EQ(read_file(kTz), c.tz) << c.zone;
    EXPECT_EQ(stored_zone(), c.zone);
  }
  // hwclock -w shows up in the log, and no mount does, because these zones never touch the link.
  EXPECT_NE(commands().find("hwclock -w"), std::string::npos);
  EXPECT_EQ(commands().find("mount"), std::string::npos);  // no link, no remount
}

// Zone names always relink "/etc/localtime". With DST 0 the standard part of the zone file's rule
// is also written to "/tmp/TZ"; with DST 1 any "/tmp/TZ" is removed.
TEST_F(TimeZone, ZoneNamesLinkLocaltime)
{
  struct {
    const char *zone;
    int32_t dst;
    const char *target;
    std::string tz;  // "" when "/tmp/TZ" must be absent
  } cases[] = {
      {"Asia/Shanghai", 0, "/usr/share/zoneinfo/Asia/Shanghai", std::string("CST-8", 6)},
      {"Asia/Shanghai", 1, "/usr/share/zoneinfo/Asia/Shanghai", ""},
      // The sign swap applies to names as well; the file's rule has a quoted name.
      {"Etc/GMT+8", 0, "/usr/share/zoneinfo/Etc/GMT-8", std::string("<+08>-8", 8)},
      {"America/New_York", 0, "/usr/share/zoneinfo/America/New_York", std::string("EST5", 5)},
  };
  for (const auto &c : cases) {
    set_dst(c.dst);
    // A stale file here shows that every call either overwrites "/tmp/TZ" or removes it.
    write_file(kTz, "stale");
    EXPECT_EQ(vant_device_set_timezone(c.zone), 0) << c.zone;
    EXPECT_EQ(link_of(kLocaltime), c.target) << c.zone;
    if (c.tz.empty())
      EXPECT_FALSE(exists(kTz)) << c.zone;
    else
      EXPECT_EQ(read_file(kTz), c.tz) << c.zone;
    EXPECT_EQ(stored_zone(), c.zone);
  }
  // The root here is writable: it is made writable (a no-op) and not turned read-only.
  EXPECT_NE(commands().find("mount -o remount rw /"), std::string::npos);
  EXPECT_EQ(commands().find("mount -o remount ro /"), std::string::npos);
}

// Each refused text answers 3 and leaves the link, "/tmp/TZ" and the stored zone as the Tokyo set
// left them. The refused texts cover path escapes, absolute paths, spaces, shell characters, an
// empty text, a folder, an unknown name and trailing characters.
TEST_F(TimeZone, RefusedZonesChangeNothing)
{
  ASSERT_EQ(vant_device_set_timezone("Asia/Tokyo"), 0);
  write_file(kTz, "keep");
  const std::string longest = "UTC+8" + std::string(58, 'A');  // 63 characters
  const char *refused[] = {
      "../../etc/shadow", "/etc/shadow", "Asia/../../../etc/shadow", "Asia/Tok yo",
      "Asia/Tokyo;reboot", "", "Etc",  // a folder, not a zone file
      "Nowhere/City", "UTC+8\n", "UTC+8 x",
  };
  for (const char *zone : refused) {
    EXPECT_EQ(vant_device_set_timezone(zone), 3) << zone;
    EXPECT_EQ(link_of(kLocaltime), "/usr/share/zoneinfo/Asia/Tokyo") << zone;
    EXPECT_EQ(read_file(kTz), "keep") << zone;
    EXPECT_EQ(stored_zone(), "Asia/Tokyo") << zone;
  }
  // 64 characters do not fit in VANT_TIMEZONE_TEXT_LEN. The 63-character text applies, and with
  // DST 0 its run of A's counts as the daylight part and is cut off, leaving "UTC-8".
  EXPECT_EQ(vant_device_set_timezone((longest + "A").c_str()), 3);
  EXPECT_EQ(vant_device_set_timezone(longest.c_str()), 0);
  EXPECT_EQ(read_file(kTz), std::string("UTC-8", 6));
  EXPECT_EQ(vant_device_set_timezone(nullptr), 3);
}

// A failed apply answers -1 and applies the stored zone again, once. If that also fails, the call
// still ends with -1 and stores nothing.
TEST_F(TimeZone, FailureReappliesTheStoredZone)
{
  // "/etc/localtime" cannot be replaced while it is a folder with content.
  ASSERT_EQ(system("rm -f /etc/localtime && mkdir -p /etc/localtime/x"), 0);
  EXPECT_EQ(vant_device_set_timezone("Asia/Tokyo"), -1);
  EXPECT_EQ(read_file(kTz), std::string("UTC-8", 6));  // the stored UTC+8 again
  EXPECT_EQ(stored_zone(), "UTC+8");

  // The stored zone fails the same way: its one re-application ends, and so does the call.
  store_zone("Asia/Shanghai");
  remove_file(kTz);
  EXPECT_EQ(vant_device_set_timezone("Asia/Tokyo"), -1);
  EXPECT_EQ(stored_zone(), "Asia/Shanghai");
  EXPECT_FALSE(exists(kTz));
  // And the next call is not cut short by what the failed one left behind.
  EXPECT_EQ(vant_device_set_timezone("UTC+3"), 0);
  EXPECT_EQ(read_file(kTz), std::string("UTC-3", 6));
}

TEST_F(TimeZone, Acts)
{
  {
    act_call set(vant_device_act_set_timezone, {str(E_DEVICE_TIMEZONE, "Asia/Tokyo")});
    EXPECT_EQ(set.result, 0);
    act_call get(vant_device_act_get_timezone);
    EXPECT_EQ(get.result, 0);
    EXPECT_EQ(get.text(E_DEVICE_TIMEZONE), "Asia/Tokyo");
  }
  // A request without the item answers 502. An unknown zone name answers 3, which is the setter's
  // own code passed through.
  EXPECT_EQ(act_call(vant_device_act_set_timezone).result, 502);
  EXPECT_EQ(act_call(vant_device_act_set_timezone, {str(E_DEVICE_TIMEZONE, "No/Where")}).result, 3);

  struct {
    std::vector<param> params;
    int result;
    int32_t dst;  // stored afterwards
  } dst_cases[] = {
      {{num(E_DEVICE_DST, 1)}, 0, 1},
      {{num(E_DEVICE_DST, 2)}, 3, 1},
      {{num(E_DEVICE_DST, -1)}, 3, 1},
      {{}, 502, 1},
      {{num(E_DEVICE_DST, 0)}, 0, 0},
  };
  // Each row checks the DST stored after the call: the refused values 2 and -1 and the missing
  // item keep the earlier 1.
  for (const auto &c : dst_cases) {
    EXPECT_EQ(act_call(vant_device_act_set_dst, c.params).result, c.result);
    act_call get(vant_device_act_get_dst);
    int32_t dst = -1;
    EXPECT_TRUE(get.int_of(E_DEVICE_DST, &dst));
    EXPECT_EQ(dst, c.dst);
  }
  // DST 1 then 0 re-applied the stored zone: first whole, then without its daylight part.
  EXPECT_EQ(read_file(kTz), std::string("JST-9", 6));

  // A stored zone that no longer applies: the choice cannot take effect, so it is not kept.
  store_zone("Gone/Away");
  EXPECT_EQ(act_call(vant_device_act_set_dst, {num(E_DEVICE_DST, 1)}).result, -1);
  act_call get(vant_device_act_get_dst);
  int32_t dst = -1;
  EXPECT_TRUE(get.int_of(E_DEVICE_DST, &dst));
  EXPECT_EQ(dst, 0);
  // The refused DST change also leaves "/tmp/TZ" as the earlier "JST-9".
  EXPECT_EQ(read_file(kTz), std::string("JST-9", 6));
}

}  // namespace
