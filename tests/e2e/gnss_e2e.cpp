// The positioning service end to end: the daemon in this sandbox, the simulated engine behind it,
// AT commands from a client, NMEA read where the host would read it (a datagram socket on USB, the
// MHI pipe on PCIe) and certificates uploaded over AT data mode.
#include <fcntl.h>
#include <linux/netlink.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <json-c/json.h>

#include "daemon_fixture.h"
#include "store_fault.h"
#include "vant_client_test_util.h"

namespace e2e {
namespace {

constexpr char kOk[] = "\r\nOK\r\n";
constexpr char kError[] = "\r\nERROR\r\n";
constexpr char kNmeaSocket[] = "/dev/socket/gnss_server";
constexpr char kDisableFile[] = "/sys/module/vant_w_disable/parameters/gnss_disable_val";
constexpr char kMhiCtrl[] = "/dev/mhi_ctrl";
constexpr char kMhiPipe[] = "/dev/mhi_pipe_50";
constexpr char kMhiUevent[] = "/sys/devices/virtual/mhi/mhi_ctrl/uevent";
constexpr uint32_t kGnssModule = 24;

// One request to the simulated modem's control socket; the reply line.
std::string modem(const std::string &request)
{
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const char name[] = "vant-modem-sim";
  memcpy(addr.sun_path + 1, name, sizeof name - 1);
  socklen_t len = socklen_t(offsetof(sockaddr_un, sun_path) + sizeof name);
  std::string reply;
  if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr *>(&addr), len) == 0) {
    std::string line = request + "\n";
    if (write(fd, line.data(), line.size()) == ssize_t(line.size())) {
      char c;
      while (read(fd, &c, 1) == 1 && c != '\n')
        reply += c;
    }
  }
  if (fd >= 0)
    close(fd);
  return reply;
}

// A field of a reply as JSON text ("" when absent or when the reply failed).
std::string field(const std::string &reply, const char *key)
{
  json_object *o = json_tokener_parse(reply.c_str());
  json_object *v = nullptr, *ok = nullptr;
  std::string out;
  if (o && json_object_object_get_ex(o, "ok", &ok) && json_object_get_boolean(ok) &&
      json_object_object_get_ex(o, key, &v))
    out = json_object_is_type(v, json_type_string) ? json_object_get_string(v)
                                                   : json_object_to_json_string(v);
  json_object_put(o);
  return out;
}

std::string state(const std::string &key)
{
  return field(modem(R"({"cmd":"get","key":")" + key + "\"}"), "value");
}

void set_state(const std::string &key, const std::string &json)
{
  std::string reply = modem(R"({"cmd":"set","key":")" + key + R"(","value":)" + json + "}");
  ASSERT_NE(reply.find("\"ok\":true"), std::string::npos) << reply;
}

std::string nv_hex(const std::string &selector)
{
  return field(modem(R"({"cmd":"nv_get",)" + selector + "}"), "hex");
}

void nmea_output(int on)
{
  modem(R"({"cmd":"indicate","service":"m2m","msg":"event_report","nmea_output_enable":)" +
        std::to_string(on) + "}");
}

void indicate_nmea(const std::string &text)
{
  modem(R"({"cmd":"indicate","service":"loc","msg":"nmea","text":")" + text + "\"}");
}

// The sentence with its checksum, without a line end.
std::string nmea(const std::string &body);

// GGA sentences that the engine delivers before something else happens: once the second is in
// the store, the first has been handled whole (saved and written, or not).
std::string gga_at(const std::string &utc)
{
  return nmea("$GPGGA," + utc + ",4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,");
}

std::string hex_of(const std::string &text)
{
  static const char d[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    out += d[c >> 4];
    out += d[c & 15];
  }
  return out;
}

// The sentence with its checksum, without a line end.
std::string nmea(const std::string &body)
{
  unsigned sum = 0;
  for (char c : body.substr(1))
    sum ^= uint8_t(c);
  char tail[4];
  snprintf(tail, sizeof tail, "*%02X", sum);
  return body + tail;
}

// The host side of the USB NMEA port.
class NmeaReader {
 public:
  NmeaReader()
  {
    unlink(kNmeaSocket);
    fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    strcpy(a.sun_path, kNmeaSocket);
    EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
  }
  ~NmeaReader()
  {
    close(fd_);
    unlink(kNmeaSocket);
  }
  // The next datagram, or "" when none came within the limit.
  std::string next(int limit_ms = kLimitMs)
  {
    std::string out;
    wait_until([&] {
      char buf[512];
      ssize_t n = recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
      if (n > 0)
        out.assign(buf, size_t(n));
      return n > 0;
    }, limit_ms);
    return out;
  }

 private:
  int fd_ = -1;
};

class GnssE2eTest : public StoreTest {
 protected:
  void TearDown() override
  {
    StoreTest::TearDown();
    for (const char *f : {kDisableFile, kMhiCtrl, kMhiPipe, kMhiUevent})
      unlink(f);
  }
  void start_gnss()
  {
    start();
    connect();
    // The module's self-init has run once an act queued behind it answers.
    at("AT+GTGPSPOWER?");
  }
  // Delivers two GGA sentences and waits until the second is stored (engine on).
  void deliver_and_settle(const std::string &first_utc, const std::string &second_utc)
  {
    indicate_nmea(gga_at(first_utc));
    indicate_nmea(gga_at(second_utc));
    ASSERT_TRUE(wait_until([&] { return at("AT+GTGPS=\"GGA\"").find(second_utc) != std::string::npos; }));
  }
};

TEST_F(GnssE2eTest, FirstStartWritesTheNvItemsOnceAndTheDisableFileStopsTheActs)
{
  start_gnss();
  EXPECT_EQ(nv_hex(R"("id":4703)"), hex_of("supl.google.com:7276"));
  EXPECT_EQ(nv_hex(R"("id":3758)"), "00");
  // Writes by number carry no length: the modem keeps the bytes up to the last non-zero one.
  EXPECT_EQ(nv_hex(R"("id":6792)"), "000002");
  stop(SIGTERM);

  start_gnss();  // the modem has forgotten them; the daemon does not write them again
  EXPECT_EQ(nv_hex(R"("id":4703)"), "");
  EXPECT_EQ(nv_hex(R"("id":6792)"), "");
  stop(SIGTERM);

  write_file(kDisableFile, "0\n");
  start_gnss();
  for (const char *cmd : {"AT+GTGPSPOWER?", "AT+GTGPSPOWER=1", "AT+GTGPSEPO=1", "AT+GTGPSCFG?",
                          "AT+GTAGPSSERV?", "AT+GTGPSDELAID=0", "AT+GTGPSCERT?", "AT+GTGPS"})
    EXPECT_EQ(at(cmd), kError) << cmd;
  EXPECT_EQ(at("AT+GTGPSCLN=3"), kOk);
  EXPECT_EQ(state("loc_session"), "1");
}

TEST_F(GnssE2eTest, PowerModeConfigurationAndResetReachTheEngine)
{
  start_gnss();
  EXPECT_EQ(at("AT+GTGPSPOWER=0"), kError);  // already off
  EXPECT_EQ(at("AT+GTGPSPOWER=2"), kError);
  EXPECT_EQ(at("AT+GTGPSPOWER=1"), kOk);
  EXPECT_EQ(state("loc_session"), "1");
  EXPECT_EQ(state("loc_interval_ms"), "1000");
  EXPECT_EQ(state("loc_lock"), "1");
  EXPECT_EQ(state("loc_mode"), "4");
  EXPECT_EQ(nv_hex(R"("path":"/nv/item_files/gps/cgps/me/gnss_config")"), "7B000000");
  EXPECT_EQ(at("AT+GTGPSPOWER=1"), kError);  // already on
  EXPECT_EQ(at("AT+GTGPSPOWER?"), ok("+GTGPSPOWER: 1"));

  EXPECT_EQ(at("AT+GTGPSEPO=1"), kOk);
  EXPECT_EQ(state("loc_mode"), "2");
  EXPECT_EQ(at("AT+GTGPSEPO=1"), kError);  // already that mode
  EXPECT_EQ(at("AT+GTGPSEPO=3"), kError);
  modem(R"({"cmd":"fail","service":"loc","msg_id":74,"result":3})");
  EXPECT_EQ(at("AT+GTGPSEPO=2"), kError);  // refused: the old mode stays
  EXPECT_EQ(at("AT+GTGPSEPO?"), ok("+GTGPSEPO: 1"));
  EXPECT_EQ(at("AT+GTGPSEPO=2"), kOk);
  EXPECT_EQ(state("loc_mode"), "3");

  EXPECT_EQ(at("AT+GTGPSCFG=0,3"), kError);  // the engine has no such version
  EXPECT_EQ(at("AT+GTGPSCFG=0,4"), kError);
  EXPECT_EQ(at("AT+GTGPSCFG=0,2"), kOk);
  EXPECT_EQ(state("loc_supl_version"), "4");
  EXPECT_EQ(at("AT+GTGPSCFG=1,0"), kError);
  EXPECT_EQ(at("AT+GTGPSCFG=2,16"), kError);
  // The modem refuses the mask: neither it nor the switch is kept.
  modem(R"({"cmd":"fail","service":"m2m","msg_id":20,"result":1,"error":3})");
  EXPECT_EQ(at("AT+GTGPSCFG=2,5"), kError);
  EXPECT_EQ(at("AT+GTGPSCFG?"), "\r\n+GTGPSCFG: \r\n0,2\r\n2,14\r\n3,0\r\n\r\nOK\r\n");
  EXPECT_EQ(at("AT+GTGPSCFG=2,15"), kOk);
  EXPECT_EQ(nv_hex(R"("path":"/nv/item_files/gps/cgps/me/gnss_config")"), "01000000");
  EXPECT_EQ(at("AT+GTGPSCFG=3,1"), kOk);
  EXPECT_EQ(state("loc_supl_security"), "1");
  EXPECT_EQ(at("AT+GTGPSCFG?"), "\r\n+GTGPSCFG: \r\n0,2\r\n2,15\r\n3,1\r\n\r\nOK\r\n");
  EXPECT_EQ(at("AT+GTGPSCFG=?"),
            "\r\n+GTGPSCFG: 0,(0-2)\r\n+GTGPSCFG: 2,(0-15)\r\n+GTGPSCFG: 3,(0,1)\r\n\r\nOK\r\n");

  EXPECT_EQ(at("AT+GTGPSDELAID=3"), kError);
  EXPECT_EQ(at("AT+GTGPSDELAID=1"), kOk);
  EXPECT_EQ(at("AT+GTGPSDELAID=?"), ok("+GTGPSDELAID: (0-1)"));
  // Refused by the engine, and by its older message after "not supported": an error.
  modem(R"({"cmd":"fail","service":"loc","msg_id":166,"transport":2})");
  modem(R"({"cmd":"fail","service":"loc","msg_id":68,"result":1})");
  EXPECT_EQ(at("AT+GTGPSDELAID=2"), kError);

  EXPECT_EQ(at("AT+GTGPSCLN=0"), kError);
  EXPECT_EQ(at("AT+GTGPSCLN=4"), kError);
  EXPECT_EQ(state("loc_session"), "1");
  EXPECT_EQ(at("AT+GTGPSCLN=1"), kOk);
  EXPECT_EQ(state("loc_supl_version"), "2");
  EXPECT_EQ(state("loc_supl_security"), "0");
  EXPECT_EQ(state("loc_server"), "supl.google.com:7276");
  EXPECT_EQ(state("loc_mode"), "4");
  EXPECT_EQ(state("loc_session"), "1");
  EXPECT_EQ(at("AT+GTGPSCFG?"), "\r\n+GTGPSCFG: \r\n0,1\r\n2,14\r\n3,0\r\n\r\nOK\r\n");

  modem(R"({"cmd":"fail","service":"loc","msg_id":35,"transport":6})");
  EXPECT_EQ(at("AT+GTGPSPOWER=0"), kError);  // the stop did not reach the engine
  EXPECT_EQ(at("AT+GTGPSPOWER=0"), kOk);
  EXPECT_EQ(state("loc_session"), "0");
}

TEST_F(GnssE2eTest, SentencesReachTheUsbEndpointAndTheStore)
{
  NmeaReader host;
  start_gnss();
  EXPECT_EQ(at("AT+GTGPS"), kError);  // engine off
  ASSERT_EQ(at("AT+GTGPSPOWER=1"), kOk);
  deliver_and_settle("000001", "000002");  // output still off: nothing sent
  nmea_output(1);

  std::string gb = nmea("$GBGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1");
  std::string bd = nmea("$BDGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1");
  std::string first;
  ASSERT_TRUE(wait_until([&] {  // until the switch has reached the module
    indicate_nmea(gb);
    first = host.next(200);
    return !first.empty();
  }));
  EXPECT_EQ(first, bd + "\n");  // one datagram, one LF, BD talker, fresh checksum
  std::string gga = gga_at("123519");
  set_state("loc_nmea", "[\"" + gga + "\\r\\n\"]");
  std::string next;
  ASSERT_TRUE(wait_until([&] { return (next = host.next()) != bd + "\n"; }));
  EXPECT_EQ(next, gga + "\n");
  set_state("loc_nmea", "[]");

  EXPECT_EQ(at("AT+GTGPS"), "\r\n+GTGPS: \r\n" + gga + "\r\n" + bd + "\r\n\r\nOK\r\n");
  EXPECT_EQ(at("AT+GTGPS=\"GGA\""), "\r\n+GTGPS: \r\n" + gga + "\r\n\r\nOK\r\n");
  EXPECT_EQ(at("AT+GTGPS=\"gsa\""), "\r\n+GTGPS: \r\n" + bd + "\r\n\r\nOK\r\n");
  EXPECT_EQ(at("AT+GTGPS=\"gga\""), kError);
  EXPECT_EQ(at("AT+GTGPS=\"VTG\""), kError);

  // With a fix and no scripted sentences the engine reports GGA and RMC for it. The scripted GGA
  // of an interval that ended before the script was emptied may still be on its way: the fix's
  // own GGA is the one with its position.
  set_state("loc_fix", R"({"lat":48.1173,"lon":-11.5166,"alt":545.4})");
  std::string fix;
  ASSERT_TRUE(wait_until([&] {
    fix = host.next();
    return fix.rfind("$GPGGA,", 0) == 0 && fix.find(",4807.0380,N,01130.9960,W,1,") != std::string::npos;
  })) << fix;
  EXPECT_EQ(fix.back(), '\n');
  EXPECT_EQ(fix.find('\r'), std::string::npos);
  std::string rmc = host.next();
  EXPECT_EQ(rmc.substr(0, 7), "$GPRMC,");
  EXPECT_NE(rmc.find(",A,4807.0380,N,01130.9960,W,"), std::string::npos) << rmc;
}

// Whether a uevent socket (protocol 15) listens to group 1 in this sandbox.
bool uevent_listener_bound()
{
  for (const std::string &l : lines_of(read_file("/proc/net/netlink"))) {
    std::istringstream in(l);
    std::string sk, eth, pid, groups;
    if (in >> sk >> eth >> pid >> groups && eth == "15" && (std::stoul(groups, nullptr, 16) & 1))
      return true;
  }
  return false;
}

// A kernel uevent on group 1, as the MHI driver would send it.
void send_uevent(const std::string &payload)
{
  int fd = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_KOBJECT_UEVENT);
  ASSERT_GE(fd, 0);
  sockaddr_nl dst{};
  dst.nl_family = AF_NETLINK;
  dst.nl_groups = 1;
  EXPECT_EQ(sendto(fd, payload.data(), payload.size(), 0, reinterpret_cast<sockaddr *>(&dst), sizeof dst),
            ssize_t(payload.size()))
      << strerror(errno);
  close(fd);
}

TEST_F(GnssE2eTest, OnPcieSentencesGoToThePipeOnceBothChannelsConnect)
{
  write_file(kMhiCtrl, "");
  write_file(kMhiUevent, "MAJOR=240\nMINOR=0\nMHI_CHANNEL_STATE_50=CONNECTED\n");
  ASSERT_EQ(mkfifo(kMhiPipe, 0600), 0);
  int pipe_fd = open(kMhiPipe, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(pipe_fd, 0);
  NmeaReader usb;  // nothing may go here on PCIe
  start_gnss();
  ASSERT_EQ(at("AT+GTGPSPOWER=1"), kOk);
  nmea_output(1);
  deliver_and_settle("000001", "000002");  // handled while the pipe is closed
  ASSERT_TRUE(wait_until(uevent_listener_bound));

  // Channel 50 is connected by the uevent file; channel 51 connects now.
  send_uevent(std::string("change@/devices/virtual/mhi/mhi_ctrl\0ACTION=change\0"
                          "MHI_CHANNEL_STATE_51=CONNECTED\0", 82));
  std::string got;
  ASSERT_TRUE(wait_until([&] {
    indicate_nmea(nmea("$GPTXT,01,01,02,after"));
    char buf[4096];
    ssize_t n = read(pipe_fd, buf, sizeof buf);
    if (n > 0)
      got.append(buf, size_t(n));
    return n > 0;
  }));
  EXPECT_EQ(got.find("000001"), std::string::npos);
  EXPECT_EQ(got.find(nmea("$GPTXT,01,01,02,after") + "\n"), 0u) << got;
  close(pipe_fd);
}

TEST_F(GnssE2eTest, AgpsServerFormsAndReadBack)
{
  start_gnss();
  const struct {
    const char *params;
    bool ok;
  } cases[] = {
      {"\"10.1.2.3\",7275", true},   {"\"10.1.2\",7275", false},    {"\"10.1.2.256\",7275", false},
      {"\"...\",7275", false},       {"\"host.1\",7275", false},    {"\"\",7275", false},
      {"\"supl.example\",0", false}, {"\"supl.example\",65536", false},
      {"\"supl.example\",1", true},
      // "%s:%d" longer than 64 characters cannot be stored whole: refused.
      {"\"a-very-long-host-name-that-goes-on-and-on.and-on-further.example.org\",65535", false},
      {"\"supl.example.org\",7275", true},
  };
  for (const auto &c : cases)
    EXPECT_EQ(at(std::string("AT+GTAGPSSERV=") + c.params), c.ok ? kOk : kError) << c.params;
  EXPECT_EQ(state("loc_server"), "supl.example.org:7275");
  EXPECT_EQ(at("AT+GTAGPSSERV?"), ok("+GTAGPSSERV: \"supl.example.org\",7275"));
  EXPECT_EQ(at("AT+GTAGPSSERV=?"), ok("+GTAGPSSERV: (<IP/URL>),(1-65535)"));

  // An engine text too long to store is answered, and the stored one stays.
  std::string longer(70, 'h');
  set_state("loc_server", "\"" + longer + ":9\"");
  EXPECT_EQ(at("AT+GTAGPSSERV?"), ok("+GTAGPSSERV: \"" + longer + "\",9"));
  // Without a server in the engine the stored text answers, and NV 4703 gets it.
  set_state("loc_server", "\"\"");
  EXPECT_EQ(at("AT+GTAGPSSERV?"), ok("+GTAGPSSERV: \"supl.example.org\",7275"));
  EXPECT_EQ(nv_hex(R"("id":4703)"), hex_of("supl.example.org:7275"));
}

class Uploader : public vant_test_client {
 public:
  Uploader() : vant_test_client(VANT_CLIENT_SOCKET_NAME, kLimitMs) {}
  // One certificate in the given chunks; the exit code.
  int32_t upload(const std::string &cmd, const std::vector<std::string> &chunks)
  {
    begin(cmd);
    return finish(chunks);
  }
  // The command, its prompt and the answer that asks for the bytes.
  void begin(const std::string &cmd)
  {
    send_line(cmd);
    vant_client_frame f;
    EXPECT_TRUE(wait_type(VANT_FRAME_DATA_PROMPT, &f));
    EXPECT_EQ(f.payload, u32le(kGnssModule) + u32le(12) + std::string("\r\n> \0", 5));
    send(VANT_FRAME_DATA_ANSWER, 0, u32le(kGnssModule) + u32le(0));
  }
  // The bytes; the exit code.
  int32_t finish(const std::vector<std::string> &chunks)
  {
    vant_client_frame f;
    for (const std::string &c : chunks)
      send(VANT_FRAME_DATA, 0, u32le(kGnssModule) + c);
    if (!wait_type(VANT_FRAME_DATA_EXIT, &f))
      return -1000;
    EXPECT_EQ(f.payload.substr(0, 4), u32le(kGnssModule));
    // Exactly one exit frame.
    vant_client_frame again;
    EXPECT_FALSE(wait_type(VANT_FRAME_DATA_EXIT, &again, 300));
    return int32_t(u32_at(f.payload, 4));
  }
};

TEST_F(GnssE2eTest, CertificatesUploadListAndDelete)
{
  start_gnss();
  EXPECT_EQ(at("AT+GTGPSCERT?"), kOk);  // none: the result alone
  EXPECT_EQ(at("AT+GTGPSCERT=1,3"), kError);
  EXPECT_EQ(at("AT+GTGPSCERT=1,3,2001"), kError);
  EXPECT_EQ(at("AT+GTGPSCERT=1,10,5"), kError);
  {
    Uploader u;
    EXPECT_EQ(u.upload("AT+GTGPSCERT=1,2,13", {"SECRET-", "CERT-1"}), 0) << "13 bytes in two parts";
    EXPECT_EQ(u.upload("AT+GTGPSCERT=1,5,3", {"abc"}), 0);
    modem(R"({"cmd":"fail","service":"loc","msg_id":92,"result":1})");
    EXPECT_EQ(u.upload("AT+GTGPSCERT=1,7,3", {"xyz"}), -1);  // the engine refused it
  }
  EXPECT_EQ(state("loc_certs"), "[ 2, 5 ]");
  EXPECT_EQ(at("AT+GTGPSCERT?"), "\r\n+GTGPSCERT: 2\r\n+GTGPSCERT: 5\r\n\r\nOK\r\n");
  stop(SIGTERM);
  EXPECT_EQ(read_file(kDaemonLog).find("SECRET-CERT"), std::string::npos);

  start_gnss();
  EXPECT_EQ(at("AT+GTGPSCERT?"), "\r\n+GTGPSCERT: 2\r\n+GTGPSCERT: 5\r\n\r\nOK\r\n");
  // While one client's upload waits for its bytes, another client's commands leave it alone: a
  // second upload is refused, a delete goes on; the bytes go in under the first id and length.
  {
    Uploader a;
    a.begin("AT+GTGPSCERT=1,4,6");
    EXPECT_EQ(at("AT+GTGPSCERT=1,7,10"), kError);
    EXPECT_EQ(at("AT+GTGPSCERT=0,5"), kOk);
    EXPECT_EQ(a.finish({"cert-4"}), 0);
  }
  EXPECT_EQ(state("loc_certs"), "[ 4 ]");  // the engine of this run
  EXPECT_EQ(at("AT+GTGPSCERT?"), "\r\n+GTGPSCERT: 2\r\n+GTGPSCERT: 4\r\n\r\nOK\r\n");
  {
    Uploader u;
    EXPECT_EQ(u.upload("AT+GTGPSCERT=1,5,3", {"abc"}), 0);
  }
  modem(R"({"cmd":"fail","service":"loc","msg_id":93,"result":1})");
  EXPECT_EQ(at("AT+GTGPSCERT=0,5"), kError);  // the engine's answer counts
  EXPECT_EQ(at("AT+GTGPSCERT=0,5"), kOk);
  EXPECT_EQ(at("AT+GTGPSCERT?"), "\r\n+GTGPSCERT: 2\r\n+GTGPSCERT: 4\r\n\r\nOK\r\n");
}

// Everything a setting act may change, as a client, the engine, the modem and both copies of the
// store show it.
class GnssSettingTest : public GnssE2eTest {
 protected:
  std::string everything()
  {
    std::string s;
    for (const char *cmd : {"AT+GTGPSPOWER?", "AT+GTGPSEPO?", "AT+GTGPSCFG?", "AT+GTAGPSSERV?",
                            "AT+GTGPSCERT?"})
      s += at(cmd);
    for (const char *key : {"loc_supl_version", "loc_supl_security", "loc_server", "loc_mode",
                            "loc_certs", "loc_session", "loc_lock"})
      s += std::string(key) + "=" + state(key) + "\n";
    s += "gnss_config=" + nv_hex(R"("path":"/nv/item_files/gps/cgps/me/gnss_config")") + "\n";
    s += "4703=" + nv_hex(R"("id":4703)") + "\n";
    for (const char *copy : {kStorePrimary, kStoreBackup})
      s += store_rows(copy, "GNSS");
    return s;
  }
  int32_t upload(const std::string &cmd, const std::string &bytes)
  {
    Uploader u;
    return u.upload(cmd, {bytes});
  }
  // Away from every default and with the engine on, so that each act below would change all it
  // touches, whatever an earlier case left.
  void away_from_defaults()
  {
    at("AT+GTGPSPOWER=1");  // an error when already on
    if (at("AT+GTGPSEPO?") != ok("+GTGPSEPO: 1")) {
      ASSERT_EQ(at("AT+GTGPSEPO=1"), kOk);
    }
    for (const char *cmd :
         {"AT+GTAGPSSERV=\"supl.example.org\",7275", "AT+GTGPSCFG=0,2", "AT+GTGPSCFG=2,5", "AT+GTGPSCFG=3,1"})
      ASSERT_EQ(at(cmd), kOk) << cmd;
    if (state("loc_certs") != "[ 5 ]") {
      ASSERT_EQ(upload("AT+GTGPSCERT=1,5,3", "abc"), 0);
    }
  }
};

// A setting act that fails, because the store refuses its items or the engine or the modem
// refuses a step, answers an error and leaves everything as it was: the steps it took before the
// failing one are put back, and the engine runs again after a reset that failed.
TEST_F(GnssSettingTest, ASettingThatFailsChangesNothing)
{
  start_on_fresh_store();
  // A certificate the engine refuses while no mask was ever stored leaves none.
  modem(R"({"cmd":"fail","service":"loc","msg_id":92,"result":1})");
  EXPECT_EQ(upload("AT+GTGPSCERT=1,7,3", "xyz"), -1);
  EXPECT_EQ(at("AT+GTGPSCERT?"), kOk);

  const char *kUpload = "upload certificate 7";
  const struct {
    const char *cmd;
    const char *refused_key;              // the store refuses this item of the setting
    std::vector<std::string> engine_fails;  // or these requests fail
  } cases[] = {
      {"AT+GTAGPSSERV=\"10.1.2.3\",7276", "AGPS_ADDR_AND_PORT", {}},
      {"AT+GTGPSCFG=0,1", "DATA_SUPL_VER_ID", {}},
      {"AT+GTGPSCFG=0,1", nullptr, {R"({"cmd":"fail","service":"loc","msg_id":84,"result":1})"}},
      {"AT+GTGPSCFG=2,15", "NMEA_OUTPUT_TYPE", {}},
      {"AT+GTGPSCFG=2,15", nullptr, {R"({"cmd":"fail","service":"m2m","msg_id":20,"result":1,"error":3})"}},
      {"AT+GTGPSCLN=1", "NMEA_OUTPUT_TYPE", {}},
      {"AT+GTGPSCLN=1", nullptr,
       {R"({"cmd":"fail","service":"loc","msg_id":166,"transport":2})",
        R"({"cmd":"fail","service":"loc","msg_id":68,"result":1})"}},
      {"AT+GTGPSCLN=2", "AGPS_ADDR_AND_PORT", {}},
      {"AT+GTGPSCLN=2", nullptr, {R"({"cmd":"fail","service":"loc","msg_id":66,"result":1})"}},
      {"AT+GTGPSCERT=0,5", "CERT_MASK", {}},
      {"AT+GTGPSCERT=0,5", nullptr, {R"({"cmd":"fail","service":"loc","msg_id":93,"result":1})"}},
      {kUpload, "CERT_MASK", {}},
      {kUpload, nullptr, {R"({"cmd":"fail","service":"loc","msg_id":92,"result":1})"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.cmd) + " refused by " + (c.refused_key ? c.refused_key : "the engine"));
    away_from_defaults();
    const std::string before = everything();
    if (c.refused_key)
      refuse_item("GNSS", c.refused_key, kStoreBackup);
    for (const std::string &f : c.engine_fails)
      ASSERT_NE(modem(f).find("\"ok\":true"), std::string::npos) << f;
    if (c.cmd == kUpload)
      EXPECT_EQ(upload("AT+GTGPSCERT=1,7,3", "xyz"), -1);
    else
      EXPECT_EQ(at(c.cmd), kError);
    accept_all_items(kStoreBackup);
    EXPECT_EQ(everything(), before);
  }
}

// The first run writes its modem items, then stores its flag: while the store refuses the flag
// the modem has the items, and the flag is stored once the store takes it, within the same run.
TEST_F(GnssE2eTest, AFirstRunTheStoreRefusesIsStoredOnceTheStoreTakesIt)
{
  start_on_fresh_store();
  stop(SIGTERM);
  // As after a clearing of the store: the first run is due again.
  for (const char *copy : {kStorePrimary, kStoreBackup})
    ASSERT_EQ(store_sql("delete from GNSS where key='DATA_INIT_FLAG'", copy), SQLITE_OK);
  refuse_item("GNSS", "DATA_INIT_FLAG", kStoreBackup);
  start_gnss();
  EXPECT_EQ(nv_hex(R"("id":4703)"), hex_of("supl.google.com:7276"));
  EXPECT_EQ(nv_hex(R"("id":6792)"), "000002");
  EXPECT_EQ(store_rows(kStoreBackup, "GNSS", "key='DATA_INIT_FLAG'"), "");

  accept_all_items(kStoreBackup);
  EXPECT_TRUE(wait_until(
      [] { return store_rows(kStoreBackup, "GNSS", "key='DATA_INIT_FLAG'") == "DATA_INIT_FLAG=01000000\n"; },
      kKeptWriteLimitMs));
  EXPECT_EQ(store_rows(kStorePrimary, "GNSS"), store_rows(kStoreBackup, "GNSS"));
}

}  // namespace
}  // namespace e2e
