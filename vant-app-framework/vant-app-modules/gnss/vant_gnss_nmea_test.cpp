// The sentence store, talker rewriting, checksums, the +GTGPS text and the port.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "vant_act.h"
#include "vant_data_find.h"

#include "vant_gnss_internal.h"
#include "vant_gnss_nmea.h"

namespace {

// An NMEA sentence with its checksum and CR LF.
std::string nmea(const std::string &body)
{
  // The appended "*" makes add_checksum stop there. The result is the body, '*', two hex digits
  // and CR LF, all within the 200-byte work buffer.
  char out[VANT_NMEA_WORK_SIZE];
  EXPECT_EQ(vant_gnss_nmea_add_checksum(out, sizeof out, (body + "*").c_str()), 0);
  return out;
}

int file(const std::string &s)
{
  // The length passed is the string's size, so an empty string files with len 0.
  return vant_gnss_get_sentence_type_and_save(s.c_str(), s.size());
}

// The returned string stops at the first NUL that collect wrote into the local 3200-byte buffer.
std::string collect(int type, uint32_t mask = 0x7B)
{
  char out[VANT_NMEA_COLLECT_SIZE];
  vant_gnss_collect_nmea_sentences(type, mask, out);
  return out;
}

// The two GGA sentences differ only in the fix-quality field (1 against 0). The fix-selection test
// depends on that difference.
const std::string kGpGga = nmea("$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,");
const std::string kGnGgaNoFix = nmea("$GNGGA,123519,4807.038,N,01131.000,E,0,08,0.9,545.4,M,46.9,M,,");

// Every test starts and ends with an empty store. TearDown also clears the engine and output flags
// that some tests set.
class NmeaTest : public ::testing::Test {
 protected:
  void SetUp() override { vant_gnss_nmea_reset(); }
  void TearDown() override
  {
    vant_gnss_nmea_reset();
    gnss_onoff_status = 0;
    nmea_output_enable = 0;
  }
};

TEST_F(NmeaTest, ChecksumCoversTheBodyAndStopsAtTheLineEnd)
{
  char out[VANT_NMEA_WORK_SIZE];
  ASSERT_EQ(vant_gnss_nmea_add_checksum(out, sizeof out, "$GPGLL,4916.45,N,12311.12,W,225444,A*00"), 0);
  // The incoming *00 is ignored. The XOR runs over the characters between '$' and '*', giving 0x31
  // here.
  EXPECT_STREQ(out, "$GPGLL,4916.45,N,12311.12,W,225444,A*31\r\n");
  // A checksum below 0x10 keeps its leading zero.
  ASSERT_EQ(vant_gnss_nmea_add_checksum(out, sizeof out, "$AB*"), 0);
  // Here 'A' ^ 'B' = 0x41 ^ 0x42 = 0x03, printed as "03".
  EXPECT_STREQ(out, "$AB*03\r\n");
  // Without '*' the body ends at the line end; nothing after it is read.
  ASSERT_EQ(vant_gnss_nmea_add_checksum(out, sizeof out, "$AB\r\nGARBAGE"), 0);
  EXPECT_STREQ(out, "$AB*03\r\n");
  // The output needs the 7-character body plus '*', two digits, CR LF and the NUL, which does not
  // fit in 5 bytes.
  EXPECT_EQ(vant_gnss_nmea_add_checksum(out, 5, "$ABCDEF*"), -1);
  EXPECT_EQ(vant_gnss_nmea_add_checksum(nullptr, 5, "$A*"), -1);
}

// The filing codes by talker run GP 1-4, GB 7-10, GN 13-15, GA 19-22, PQGSA 25 and GLGSV 28.
// Combinations with no slot return 0.
TEST_F(NmeaTest, FilingCodesByTalkerAndType)
{
  const std::string rmc = ",123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W";
  const std::string gsa = ",A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1";
  const struct {
    std::string sentence;
    int code;
  } cases[] = {
      {kGpGga, 1},
      {nmea("$GBGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"), 7},
      {nmea("$GNGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"), 13},
      {nmea("$GAGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"), 19},
      {nmea("$GPRMC" + rmc), 2}, {nmea("$GBRMC" + rmc), 8}, {nmea("$GNRMC" + rmc), 14},
      {nmea("$GARMC" + rmc), 20},
      {nmea("$GPGSA" + gsa), 3}, {nmea("$GBGSA" + gsa), 9}, {nmea("$GNGSA" + gsa), 15},
      {nmea("$GAGSA" + gsa), 21}, {nmea("$PQGSA" + gsa), 25},
      {nmea("$GPGSV,1,1,01,01,40,083,46"), 4}, {nmea("$GBGSV,1,1,01,01,40,083,46"), 10},
      {nmea("$GLGSV,1,1,01,01,40,083,46"), 28}, {nmea("$GAGSV,1,1,01,01,40,083,46"), 22},
      {nmea("$GPVTG,054.7,T,034.4,M,005.5,N,010.2,K"), 0},
      {nmea("$GNGSV,1,1,01,01,40,083,46"), 0},
      {nmea("$GLGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"), 0},
  };
  for (const auto &c : cases)
    EXPECT_EQ(file(c.sentence), c.code) << c.sentence;
  // Both empty input and NULL input file nothing and return 0.
  EXPECT_EQ(file(std::string()), 0);
  EXPECT_EQ(vant_gnss_get_sentence_type_and_save(nullptr, 0), 0);
}

TEST_F(NmeaTest, GbSentencesAreStoredAsBdWithAFreshChecksum)
{
  std::string gb = nmea("$GBGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,");
  ASSERT_EQ(file(gb), 7);
  std::string bd = nmea("$BDGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,");
  // collect puts CR LF before each sentence and drops the final line end. The BD sentence carries
  // its own checksum, because the talker bytes enter the XOR.
  EXPECT_EQ(collect(VANT_NMEA_GGA, 0x10), "\r\n" + bd.substr(0, bd.size() - 2));
}

TEST_F(NmeaTest, ShortGgaAndVoidRmcEmptyTheirSlots)
{
  std::string gga30 = "$GPGGA,1,2,N,3,E,1,08,0.9,5*00";  // 30 characters
  ASSERT_EQ(gga30.size(), 30u);
  EXPECT_EQ(file(gga30), 1);
  EXPECT_EQ(file(gga30.substr(1)), 0);  // 29 characters: the slot is emptied
  // The empty text shows that the earlier 30-character GGA was removed by the shorter one.
  EXPECT_EQ(collect(VANT_NMEA_GGA), "");

  std::string rmc_void = "$GPRMC,1,V,,,,,,,010100,,*00";  // under 30, status V
  EXPECT_EQ(file(nmea("$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W")), 2);
  // A void RMC under 30 characters returns 0 and removes the valid RMC filed just before it.
  EXPECT_EQ(file(rmc_void), 0);
  EXPECT_EQ(collect(VANT_NMEA_RMC), "");
  // Status V at full length still files as code 2, so only the short void form empties the slot.
  EXPECT_EQ(file(nmea("$GPRMC,123519,V,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W")), 2);
}

TEST_F(NmeaTest, GsvGroupsCompleteAndWaitForThePositionReport)
{
  // The helper builds a GSV sentence from a talker, the group's sentence count and the sentence
  // number.
  auto gsv = [](const std::string &talker, int total, int n) {
    return nmea("$" + talker + "GSV," + std::to_string(total) + "," + std::to_string(n) +
                ",09,01,40,083,46");
  };
  // Each part of an incomplete three-part group returns 4.
  EXPECT_EQ(file(gsv("GP", 3, 1)), 4);
  EXPECT_EQ(file(gsv("GP", 3, 2)), 4);
  EXPECT_EQ(file(gsv("GP", 3, 3)), 4);
  EXPECT_EQ(file(gsv("GP", 3, 1)), 5);  // complete: held until the next position report
  std::string three = collect(VANT_NMEA_GSV, 0x01);
  EXPECT_NE(three.find("$GPGSV,3,3"), std::string::npos);

  vant_gnss_clean_nmea_sentence_buf();  // a complete group stays readable
  EXPECT_EQ(collect(VANT_NMEA_GSV, 0x01), three);
  // A new two-part group replaces the held three-part one, part by part.
  EXPECT_EQ(file(gsv("GP", 2, 1)), 4);
  EXPECT_EQ(file(gsv("GP", 2, 2)), 4);
  std::string two = collect(VANT_NMEA_GSV, 0x01);
  EXPECT_NE(two.find("$GPGSV,2,2"), std::string::npos);
  EXPECT_EQ(two.find("$GPGSV,3,3"), std::string::npos);  // slot 2 emptied by the shorter group

  vant_gnss_clean_nmea_sentence_buf();
  EXPECT_EQ(file(gsv("GP", 3, 1)), 4);
  vant_gnss_clean_nmea_sentence_buf();  // an incomplete group is dropped
  EXPECT_EQ(collect(VANT_NMEA_GSV, 0x01), "");
}

TEST_F(NmeaTest, PqgsvGoesByItsSystemId)
{
  // The trailing field is the system id. Id 4 is filed and collected as BD and id 5 as QZSS; both
  // return code 26.
  std::string bd = nmea("$PQGSV,1,1,01,01,40,083,46,4");
  EXPECT_EQ(file(bd), 26);
  // bd.size() works for the BD text because "PQ" and "BD" have the same length and the checksum
  // always has two digits.
  EXPECT_EQ(collect(VANT_NMEA_GSV, 0x10), "\r\n" + nmea("$BDGSV,1,1,01,01,40,083,46,4").substr(0, bd.size() - 2));
  std::string qzss = nmea("$PQGSV,1,1,01,01,40,083,46,5");
  EXPECT_EQ(file(qzss), 26);
  EXPECT_EQ(collect(VANT_NMEA_GSV, 0x40), "\r\n" + qzss.substr(0, qzss.size() - 2));
  EXPECT_EQ(file(nmea("$PQGSV,1,1,01,01,40,083,46,5")), 27);  // QZSS group complete
  EXPECT_EQ(file(nmea("$PQGSV,1,1,01,01,40,083,46,4")), 27);  // the same flag gates id 4
  vant_gnss_clean_nmea_sentence_buf();
  // With the flag cleared, a GSV carrying system id 3 is not filed.
  EXPECT_EQ(file(nmea("$PQGSV,1,1,01,01,40,083,46,3")), 0);
  EXPECT_EQ(vant_get_gnss_system_id("$PQGSV,1,1,01,4*7A"), 4);
  // A NULL sentence gives system id 3.
  EXPECT_EQ(vant_get_gnss_system_id(nullptr), 3);
}

TEST_F(NmeaTest, FixComesFromTheFirstStoredGgaInTalkerOrder)
{
  char gga[VANT_NMEA_SLOT_SIZE];
  // An empty store has no fix, so the call returns -1.
  EXPECT_EQ(vant_gnss_select_nmea_sentence(gga), -1);
  file(kGpGga);
  ASSERT_EQ(vant_gnss_select_nmea_sentence(gga), 0);
  EXPECT_EQ(std::string(gga), kGpGga);
  file(kGnGgaNoFix);  // GN comes first and has no fix: no fix at all
  EXPECT_EQ(vant_gnss_select_nmea_sentence(gga), -1);

  // f is reused by the second call. lat_hemi held "N" before it, so the empty results show that
  // every field from the stop onwards is cleared.
  vant_gnss_fix_fields f;
  vant_gnss_fix_fields_of(kGpGga.c_str(), &f);
  EXPECT_STREQ(f.time, "123519");
  EXPECT_STREQ(f.lat, "4807.038");
  EXPECT_STREQ(f.lat_hemi, "N");
  EXPECT_STREQ(f.lon, "01131.000");
  EXPECT_STREQ(f.lon_hemi, "E");
  vant_gnss_fix_fields_of("$GPGGA,123519,,N,01131.000,E,1", &f);  // stops at the empty field
  EXPECT_STREQ(f.time, "123519");
  EXPECT_STREQ(f.lat_hemi, "");
  EXPECT_STREQ(f.lon, "");
}

TEST_F(NmeaTest, CollectFollowsTheSatelliteMaskAndFitsItsBuffer)
{
  file(kGpGga);
  file(nmea("$GBGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"));
  file(nmea("$GNGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"));
  std::string gps_only = collect(VANT_NMEA_ALL, 0x01);  // switch 15: GP and GN
  EXPECT_NE(gps_only.find("$GPGGA"), std::string::npos);
  EXPECT_NE(gps_only.find("$GNGGA"), std::string::npos);
  EXPECT_EQ(gps_only.find("$BDGGA"), std::string::npos);
  // The text starts with CR LF and has no line end after its last sentence.
  EXPECT_EQ(gps_only.substr(0, 2), "\r\n");
  EXPECT_NE(gps_only.back(), '\n');

  // Every slot full of 99-character sentences: the text keeps whole sentences only.
  vant_gnss_nmea_reset();
  // Each sentence is cut to 90 characters; with '*', checksum and CR LF it is 95, under the 99 a
  // slot holds.
  auto long_one = [](const std::string &head) {
    std::string s = head + ",1,1," + std::string(99, '9');
    return nmea(s.substr(0, 90));
  };
  for (const char *t : {"GP", "GB", "GN", "GA"}) {
    file(long_one(std::string("$") + t + "GGA"));
    file(long_one(std::string("$") + t + "RMC"));
    file(long_one(std::string("$") + t + "GSA"));
  }
  file(long_one("$PQGSA"));
  for (const char *t : {"GP", "GB", "GL", "GA"})
    for (int i = 1; i <= 6; i++)
      file(nmea("$" + std::string(t) + "GSV,6," + std::to_string(i) + "," + std::string(80, '1')));
  // 13 sentences of 95 and 24 of 96 make 3539 bytes, more than the 3200-byte buffer. collect must
  // therefore leave out whole sentences and still come within 200 bytes of the limit.
  std::string all = collect(VANT_NMEA_ALL, 0x7B);
  EXPECT_LT(all.size(), size_t(VANT_NMEA_COLLECT_SIZE));
  EXPECT_GT(all.size(), size_t(VANT_NMEA_COLLECT_SIZE) - 200);
  // The scan skips the leading CR LF, then splits on CR LF. The last line has no line end after
  // it.
  size_t start = 2;
  while (start < all.size()) {
    size_t end = all.find("\r\n", start);
    std::string line = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
    ASSERT_GE(line.size(), 3u);
    EXPECT_EQ(line[line.size() - 3], '*') << line;  // every sentence whole, checksum included
    if (end == std::string::npos)
      break;
    start = end + 2;
  }
}

// A datagram server standing in for the host's NMEA reader.
struct NmeaServer {
  // The socket is created by the member initialiser, before the constructor body binds it.
  int fd = socket(AF_UNIX, SOCK_DGRAM, 0);
  NmeaServer()
  {
    // A socket file left from an earlier run would make bind fail with the address in use.
    unlink(VANT_GNSS_NMEA_SOCKET);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    strcpy(a.sun_path, VANT_GNSS_NMEA_SOCKET);
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
  }
  ~NmeaServer()
  {
    close(fd);
    unlink(VANT_GNSS_NMEA_SOCKET);
  }
  std::string next()
  {
    char buf[512];
    ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
    return n < 0 ? "<none>" : std::string(buf, size_t(n));
  }
};

TEST_F(NmeaTest, EachSentenceReachesTheSocketAsOneLine)
{
  NmeaServer server;
  // With mhi_ctrl_mode 0, the port opens as the datagram socket bound above.
  mhi_ctrl_mode = 0;
  ASSERT_EQ(vant_gnss_open_nmea_port(), 0);
  std::string gb = nmea("$GBGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1");
  std::string bd = nmea("$BDGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1");

  // Writes return -1 until both gnss_onoff_status and nmea_output_enable are set.
  EXPECT_EQ(vant_gnss_process_write_to_nmea_port(gb.c_str()), -1);  // engine off
  gnss_onoff_status = 1;
  EXPECT_EQ(vant_gnss_process_write_to_nmea_port(gb.c_str()), -1);  // output off
  nmea_output_enable = 1;
  EXPECT_EQ(server.next(), "<none>");
  // Empty text returns 3 and sends nothing, as the next receive below shows.
  EXPECT_EQ(vant_gnss_process_write_to_nmea_port(""), 3);

  EXPECT_EQ(vant_gnss_process_write_to_nmea_port(gb.c_str()), 0);
  // The GB talker arrives as BD with a new checksum, and CR LF becomes a single LF.
  EXPECT_EQ(server.next(), bd.substr(0, bd.size() - 2) + "\n");
  EXPECT_EQ(vant_gnss_process_write_to_nmea_port(kGpGga.c_str()), 0);
  EXPECT_EQ(server.next(), kGpGga.substr(0, kGpGga.size() - 2) + "\n");
  EXPECT_EQ(server.next(), "<none>");
}

TEST_F(NmeaTest, PipeOpensOnceBothChannelsAreConnected)
{
  unlink(VANT_GNSS_MHI_PIPE);
  ASSERT_EQ(mkfifo(VANT_GNSS_MHI_PIPE, 0600), 0);
  // Uevent fields are separated by NULs. The explicit lengths keep them inside the strings, and
  // size + 1 passes the final NUL as well.
  auto parse = [](const std::string &text) { vant_linux_parse_mhi_uevent(text.c_str(), text.size() + 1); };
  int32_t ch50 = 0, ch51 = 0;

  // 19 + 1 + 13 + 1 + 30 characters give the 64 that keep both embedded NULs.
  parse(std::string("change@/devices/mhi\0ACTION=change\0MHI_CHANNEL_STATE_50=CONNECTED", 64));
  EXPECT_FALSE(vant_gnss_pipe_open());
  parse(std::string("ACTION=change\0MHI_CHANNEL_STATE_51=CONFIGURED", 46));
  vant_gnss_get_mhi_states(&ch50, &ch51);
  // The stored states read 4 for CONNECTED and 8 for CONFIGURED.
  EXPECT_EQ(ch50, 4);
  EXPECT_EQ(ch51, 8);
  EXPECT_FALSE(vant_gnss_pipe_open());
  parse(std::string("ACTION=change\0MHI_CHANNEL_STATE_51=CONNECTED", 45));
  EXPECT_TRUE(vant_gnss_pipe_open());

  parse("MHI_CHANNEL_STATE_50=DISCONNECTED");
  vant_gnss_get_mhi_states(&ch50, &ch51);
  // DISCONNECTED is stored as 1.
  EXPECT_EQ(ch50, 1);
  EXPECT_TRUE(vant_gnss_pipe_open());  // a disconnect leaves the pipe open

  // With both connected and the pipe closed, any uevent opens it.
  vant_gnss_close_nmea_port();
  vant_gnss_set_mhi_states(4, 5);
  parse("ACTION=add");
  EXPECT_TRUE(vant_gnss_pipe_open());
  // This removes the FIFO made for this test.
  unlink(VANT_GNSS_MHI_PIPE);
}

}  // namespace

namespace {

// The location-info act on the stored sentences: fields of the fix, shortened as the front end
// takes them, or the no-fix texts.
TEST_F(NmeaTest, LocationInfoActAnswersTheFix)
{
  // Each case files its sentences into an emptied store and expects the five texts. For example,
  // the GA time 235959.000 loses four characters to give 235959.
  const struct {
    std::vector<std::string> stored;
    const char *lat, *lat_hemi, *lon, *lon_hemi, *time;
  } cases[] = {
      {{}, "0.00", "", "0,00", "", "0"},
      {{kGpGga}, "4807.03", "N", "01131.00", "E", "12"},
      {{kGpGga, kGnGgaNoFix}, "0.00", "", "0,00", "", "0"},
      {{nmea("$GAGGA,235959.000,3723.2475,S,12158.3416,W,2,08,0.9,5.4,M,46.9,M,,")},
       "3723.247", "S", "12158.341", "W", "235959"},
  };
  gnss_onoff_status = 1;
  for (const auto &c : cases) {
    vant_gnss_nmea_reset();
    for (const std::string &s : c.stored)
      file(s);
    vant_act_ctx ctx = {};
    ctx.detail = -1;
    ASSERT_EQ(vant_gnss_act_get_loc_info(&ctx), 0);
    auto *obj = static_cast<vant_data_object *>(ctx.rsp->handle);
    auto text = [&](uint32_t id) {
      const char *s = vant_data_object_get_item_str_byid(obj, id);
      return std::string(s ? s : "<none>");
    };
    EXPECT_EQ(text(E_GNSS_LATITUDE), c.lat);
    EXPECT_EQ(text(E_GNSS_LAT_HEMI), c.lat_hemi);
    EXPECT_EQ(text(E_GNSS_LONGITUDE), c.lon);
    EXPECT_EQ(text(E_GNSS_LON_HEMI), c.lon_hemi);
    EXPECT_EQ(text(E_GNSS_FIX_TIME), c.time);
    // Nothing else frees the response here, so the test frees it.
    vant_free_act_rsp_msg(ctx.rsp);
  }
  gnss_onoff_status = 0;
  vant_act_ctx ctx = {};
  // With the engine off, the act returns -1 and builds no response.
  EXPECT_EQ(vant_gnss_act_get_loc_info(&ctx), -1);  // engine off
}

}  // namespace
