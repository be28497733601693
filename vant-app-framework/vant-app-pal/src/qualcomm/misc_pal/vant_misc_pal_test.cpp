// The GTSET table and the W_DISABLE message handling against the simulated modem's NV and m2m
// service.
#include <linux/netlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "vant_m2m_pal_test_util.h"
#include "vant_misc_pal.h"

namespace {

const char kFilter[] = "/policyman/hardware_band_filtering.xml";
const char kFilterBackup[] = "/policyman/hardware_band_filtering_backup.xml";
const char kRadioState[] = "/data/mbimd/0/radio_state";

class MiscPal : public M2m {
 protected:
  void SetUp() override
  {
    M2m::SetUp();
    vant_misc_pal_gtset_reset();
  }
  static std::vector<std::string> table()
  {
    std::vector<std::string> rows;
    for (int32_t i = 0; i < VANT_GTSET_ROW_COUNT; i++) {
      char text[VANT_GTSET_TEXT_SIZE] = {0};
      EXPECT_EQ(vant_misc_pal_gtset_get(text, i), 0);
      rows.push_back(text);
    }
    return rows;
  }
  static int set(const char *name, int32_t v1, int32_t v2 = -1, bool v2_missing = true)
  {
    char buf[128];
    snprintf(buf, sizeof buf, "%s", name);
    return vant_misc_pal_gtset_set(buf, v1, v2, v2_missing ? 1 : 0, 0);
  }
  static std::string nv_hex(const std::string &path)
  {
    std::string reply = vant_modem_sim_control(R"({"cmd":"nv_get","path":")" + path + R"("})");
    size_t at = reply.find("\"hex\":\"");
    if (at == std::string::npos)
      return "absent";
    at += 7;
    return reply.substr(at, reply.find('"', at) - at);
  }
  static void nv_put(const std::string &path, const std::string &hex)
  {
    sim_ctl(R"({"cmd":"nv_set","path":")" + path + R"(","hex":")" + hex + R"("})");
  }
};

// A modem whose switch items do not exist yet: the rows' defaults, and the two rows that create
// their item on first read.
TEST_F(MiscPal, FreshModemListsDefaultsAndCreatesTwoItems)
{
  vant_modem_sim_control(R"({"cmd":"nv_del","path":"/nv/item_files/odm/nmea_output_enable"})");
  std::vector<std::string> want = {
      "\"MBNINFO\",",           "\"5GSACTR\",1",        "\"PDNREATTACH\",0",  "\"DEFAULTPDNREATTACH\",1",
      "\"GPRSFIRST\",0",        "\"SILENTPIN\",0",      "\"COPSCHANGEMODE\",1", "\"AUTHFALLBACK\",1",
      "\"MODCTLFLAG\",0",       "\"CTSIMCTRL\",0",      "\"DHCPTIMEEN\",1",   "\"LTEATTACHRETRY\",0",
      "\"5GICONCTR\",0",        "\"MCCLIMITBAND\",1",   "\"EXTBANDEN\",1",    "\"STATISEX\",0,3000",
      "\"VONRCTR\",0",          "\"OTALOG\",1",         "\"MPDNCTR\",0",      "\"NMEAEN\",0",
      "\"APREADY\",0,0,0",
  };
  EXPECT_EQ(table(), want);
  EXPECT_EQ(nv_hex("/nv/item_files/odm/gtset_silent_pin"), "00");
  EXPECT_EQ(nv_hex("/nv/item_files/odm/gtset_auth_fallback"), "01");
}

TEST_F(MiscPal, NamesSelectTheFirstRowTheyBegin)
{
  struct row {
    const char *name;
    int32_t value1;
    int expect;
    const char *path;  // the item written, or none
    const char *hex;
  } rows[] = {
      {"\"PDNREATTACH\"", 1, 0, "/nv/item_files/odm/pdnreattach_flag", "01"},
      {"DEFAULT", 1, 0, "/nv/item_files/odm/defaultpdnreattach_flag", "01"},
      {"COPS", 0, 0, "/nv/item_files/odm/copschangemode_flag", "00"},
      {"NMEAEN", 1, 0, "/nv/item_files/odm/nmea_output_enable", "01"},
      {"VONRCTR", 2, 3, "/nv/item_files/modem/mmode/nr5g_full_voice_support", "absent"},
      {"pdnreattach", 1, -1, nullptr, nullptr},
      {"", 0, -1, nullptr, nullptr},  // MBNINFO: no set
      {"NOSUCH", 0, -1, nullptr, nullptr},
      {"MODCTLFLAG", 2, 3, nullptr, nullptr},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.name);
    if (r.path)
      vant_modem_sim_control(std::string(R"({"cmd":"nv_del","path":")") + r.path + R"("})");
    EXPECT_EQ(set(r.name, r.value1), r.expect);
    if (r.path) {
      EXPECT_EQ(nv_hex(r.path), r.hex);
    }
  }
  EXPECT_EQ(set("MODCTLFLAG", 1), 0);
  EXPECT_EQ(table()[8], "\"MODCTLFLAG\",1");
  EXPECT_EQ(table()[2], "\"PDNREATTACH\",1");
}

TEST_F(MiscPal, GprsFirstKeepsTheItemsOtherBitsAndLength)
{
  struct row {
    const char *before;  // "" absent
    int32_t value1;
    const char *after;
  } rows[] = {
      {"1000000000000000", 1, "1302000000000000"},
      {"1302000000000000", 0, "1000000000000000"},
      {"10FF", 1, "13FF"},  // two bytes in, two bytes back
      {"", 1, "0302"},  // the simulator keeps a new item without its trailing zero bytes
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.before);
    if (*r.before)
      sim_ctl(std::string(R"({"cmd":"nv_set","id":5280,"hex":")") + r.before + R"("})");
    else
      vant_modem_sim_control(R"({"cmd":"nv_del","id":5280})");
    EXPECT_EQ(set("GPRSFIRST", r.value1), 0);
    EXPECT_NE(vant_modem_sim_control(R"({"cmd":"nv_get","id":5280})").find(std::string("\"hex\":\"") + r.after + "\""),
              std::string::npos);
    EXPECT_EQ(table()[4], std::string("\"GPRSFIRST\",") + (r.value1 ? "1" : "0"));
  }
  EXPECT_EQ(set("GPRSFIRST", 2), 3);
}

TEST_F(MiscPal, StatisexRecordAndDecode)
{
  const char kCfg[] = "/nv/item_files/odm/gtset_gtstatis_cfg";
  EXPECT_EQ(set("STATISEX", 1), 0);
  EXPECT_EQ(nv_hex(kCfg), "0100000062623800");  // enable 1, "bb8"
  EXPECT_EQ(table()[15], "\"STATISEX\",1,3000");
  EXPECT_EQ(set("STATISEX", 0, 9999, false), 0);
  EXPECT_EQ(nv_hex(kCfg), "0000000032373066");  // "270f" fills the four bytes
  for (int32_t period : {100, 10000})
    EXPECT_EQ(set("STATISEX", 1, period, false), 3) << period;
  EXPECT_EQ(set("STATISEX", 2), 3);

  // After a restart the stored record is what the row reports.
  vant_misc_pal_gtset_reset();
  nv_put(kCfg, "0100000031663400");  // enable 1, "1f4"
  EXPECT_EQ(table()[15], "\"STATISEX\",1,500");
}

TEST_F(MiscPal, ExtbandenRenamesTheFilteringFile)
{
  nv_put(kFilter, "3C783E");
  EXPECT_EQ(table()[14], "\"EXTBANDEN\",0");
  EXPECT_EQ(set("EXTBANDEN", 1), 0);
  EXPECT_EQ(nv_hex(kFilter), "absent");
  EXPECT_EQ(nv_hex(kFilterBackup), "3C783E");
  EXPECT_EQ(table()[14], "\"EXTBANDEN\",1");
  EXPECT_EQ(set("EXTBANDEN", 1), -1);  // nothing left to move
  EXPECT_EQ(set("EXTBANDEN", 0), 0);
  EXPECT_EQ(nv_hex(kFilter), "3C783E");
  EXPECT_EQ(set("EXTBANDEN", 0), -1);  // a refused rename is an error
  EXPECT_EQ(set("EXTBANDEN", 2), 3);
}

TEST_F(MiscPal, FiveGSaOtalogAndMbnRows)
{
  const char kMode[] = "/nv/item_files/modem/mmode/nr5g_disable_mode";
  for (auto c : std::vector<std::pair<const char *, const char *>>{{"00", "2"}, {"01", "0"}, {"02", "1"}}) {
    nv_put(kMode, c.first);
    EXPECT_EQ(table()[1], std::string("\"5GSACTR\",") + c.second);
  }
  EXPECT_EQ(set("5GSACTR", 3), 3);
  EXPECT_EQ(set("5G", -1), 3);
  // A set goes to the modem as a NAS preference, whose NV item the get then reads.
  for (auto c : std::vector<std::pair<int32_t, const char *>>{{2, "00"}, {0, "01"}, {1, "02"}}) {
    EXPECT_EQ(set("5G", c.first), 0);
    EXPECT_EQ(nv_hex(kMode), c.second);
    EXPECT_EQ(table()[1], "\"5GSACTR\"," + std::to_string(c.first));
  }
  sim_ctl(R"({"cmd":"fail","service":"nas","msg_id":"0x33","result":1,"error":3})");
  EXPECT_EQ(set("5GSACTR", 2), -1);

  EXPECT_EQ(set("OTALOG", 0), 0);
  EXPECT_TRUE(was_sent(QMI_VANT_M2M_OTALOG_RM_REQ_V01));
  EXPECT_EQ(table()[17], "\"OTALOG\",0");
  EXPECT_EQ(set("OTALOG", 5), 3);

  sim_ctl(R"({"cmd":"nv_set","id":71,"text":"mbn_v1"})");
  EXPECT_EQ(table()[0], "\"MBNINFO\",mbn_v1");
  EXPECT_EQ(set("APREADY", 7), 0);
}

// One netlink datagram: the header and the payload bytes.
std::vector<uint8_t> datagram(std::vector<uint8_t> payload)
{
  std::vector<uint8_t> buf(sizeof(nlmsghdr), 0);
  buf.insert(buf.end(), payload.begin(), payload.end());
  return buf;
}

TEST_F(MiscPal, WDisableMessagesCarryTheRadioState)
{
  ASSERT_TRUE(in_sandbox());
  ASSERT_EQ(system("mkdir -p /data/mbimd/0"), 0);
  struct row {
    const char *file;  // radio-state file, none: missing
    std::vector<uint8_t> payload;
    const char *sent;  // request hex, none: nothing sent
    uint32_t sender = 0;  // netlink port of the sender; 0 is the kernel
  } rows[] = {
      {"0", {1, 1, 7}, "0100"},
      {"1\n", {1, 0, 0}, "0001"},
      {"3", {1, 1, 0, 9}, "0103"},
      {nullptr, {1, 1, 0}, "0101"},
      {"0", {2, 1, 0}, nullptr},
      {"0", {}, nullptr},  // a bare header
      // Too short to hold the whole message: dropped, never read beyond what came.
      {"0", {1}, nullptr},
      {"0", {1, 1}, nullptr},
      // Not from the kernel: a local process must not switch the radio.
      {"0", {1, 1, 0}, nullptr, 4242},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(std::string(r.file ? r.file : "(none)") + " " + std::to_string(r.payload.size()) + " from " +
                 std::to_string(r.sender));
    unlink(kRadioState);
    if (r.file) {
      FILE *f = fopen(kRadioState, "w");
      fputs(r.file, f);
      fclose(f);
    }
    sim_ctl(R"({"cmd":"reset"})");
    std::vector<uint8_t> buf = datagram(r.payload);
    sockaddr_nl from{};
    from.nl_family = AF_NETLINK;
    from.nl_pid = r.sender;
    EXPECT_EQ(vant_netlink_handle_message(&from, buf.data(), static_cast<ssize_t>(buf.size())), 0);
    std::vector<uint8_t> req = last_request(QMI_VANT_M2M_W_DISABLE_REQ_V01);
    EXPECT_EQ(hex_of(req.data(), req.size()), r.sent ? r.sent : "");
  }
}

// The sandbox has no W_DISABLE netlink family: the listener ends with its log line, and a second
// start replaces the first.
TEST_F(MiscPal, ListenerEndsWithoutTheNetlinkFamily)
{
  ASSERT_EQ(vant_app_netlink_thread_create(), 0);
  ASSERT_EQ(vant_app_netlink_thread_create(), 0);
  EXPECT_EQ(vant_app_netlink_thread_stop(), 0);
  EXPECT_TRUE(log_.has("socket error <"));
}

}  // namespace
