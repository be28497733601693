// Diagnosis and log capture as a client of the diag acts sees them (through the test daemon that
// offers them over AT): target checks, ping and traceroute on the sandbox's loopback, and the
// capture children with the files they fill.
#include <dirent.h>
#include <glob.h>

#include "api_daemon_ready.h"
#include "daemon_fixture.h"
#include "vant_client.h"

namespace e2e {
namespace {

constexpr char kOk[] = "\r\nOK\r\n";
constexpr char kError[] = "\r\nERROR\r\n";

std::vector<std::string> files(const std::string &pattern)
{
  glob_t g;
  std::vector<std::string> out;
  if (glob(pattern.c_str(), 0, nullptr, &g) == 0)
    for (size_t i = 0; i < g.gl_pathc; i++)
      out.push_back(g.gl_pathv[i]);
  globfree(&g);
  return out;
}

// Live processes of this sandbox whose command line holds text.
int running(const std::string &text)
{
  int n = 0;
  DIR *d = opendir("/proc");
  while (dirent *e = d ? readdir(d) : nullptr) {
    std::string cmdline = read_file(std::string("/proc/") + e->d_name + "/cmdline");
    std::string stat = read_file(std::string("/proc/") + e->d_name + "/stat");
    for (char &c : cmdline)
      if (c == '\0')
        c = ' ';
    if (cmdline.find(text) != std::string::npos && stat.find(") Z") == std::string::npos)
      n++;
  }
  if (d)
    closedir(d);
  return n;
}

class DiagTest : public DaemonTest {
 protected:
  void SetUp() override
  {
    DaemonTest::SetUp();
    ASSERT_EQ(system("rm -rf /data/logs"), 0);
    unlink(kApiDaemonReady);
    start({}, VANT_DIAG_API_DAEMON_PATH);
    ASSERT_TRUE(wait_until([] { return exists(kApiDaemonReady); }));
    connect();
    commands_from_ = read_file(kCommandsLog).size();
  }
  int count_recorded(const std::string &prefix) const
  {
    int n = 0;
    for (const std::string &l : commands())
      if (l.compare(0, prefix.size(), prefix) == 0)
        n++;
    return n;
  }
};

TEST_F(DiagTest, TargetForms)
{
  EXPECT_EQ(at("AT+TDIAGRUN"), kError);  // nothing set yet
  struct row {
    int kind;
    std::string target;
    bool ok;
  } rows[] = {
      {0, "192.168.1.1", true},
      {1, "192.168.1.1", true},
      {0, "fe80::1", true},
      {0, "2001:db8:0:0:0:0:0:1", true},
      {0, "example.com", true},
      {0, "mail.example.community", true},  // the suffix table matches the start of the last label
      {0, "01111111000000000000000000000001", true},
      {0, "256.1.1.1", false},
      {0, "1.2.3.4.5", false},
      {0, "127.0.0.1;reboot", false},
      {0, "a$(reboot).com", false},
      {0, "1::2::3", false},
      {0, ":::1", false},
      {0, "example.zzz", false},
      {0, "-a.example.com", false},
      {0, std::string(64, '1'), false},
      {0, std::string(61, 'a') + ".com", false},
  };
  for (const row &r : rows)
    EXPECT_EQ(at("AT+TDIAGSET=" + std::to_string(r.kind) + ",\"" + r.target + "\""), r.ok ? kOk : kError)
        << r.target;

  ASSERT_EQ(at("AT+TDIAGSET=1,\"example.com\""), kOk);
  EXPECT_EQ(at("AT+TDIAGSET=2,\"192.168.1.1\""), kError);  // a bad kind changes nothing
  EXPECT_EQ(at("AT+TDIAGGET"), "\r\n+TDIAGGET: 1,\"example.com\"\r\n\r\nOK\r\n");
  EXPECT_EQ(at("AT+TDIAGSET=0,\"256.1.1.1\""), kError);  // a refused target clears the one set
  EXPECT_EQ(at("AT+TDIAGRUN"), kError);
  EXPECT_EQ(at("AT+TDIAGGET"), "\r\n+TDIAGGET: 1,\"example.com\"\r\n\r\nOK\r\n");
}

TEST_F(DiagTest, PingAndTracerouteOnLoopback)
{
  ASSERT_EQ(at("AT+TDIAGSET=0,\"127.0.0.1\""), kOk);
  std::string ping = at("AT+TDIAGRUN");
  EXPECT_EQ(ping.rfind("\r\n+TDIAGRUN: 0\r\nPING 127.0.0.1", 0), 0u) << ping;
  EXPECT_NE(ping.find("10 packets transmitted, 10 received"), std::string::npos) << ping;

  // 32 binary digits name 127.0.0.1; traceroute's last hop is the target.
  ASSERT_EQ(at("AT+TDIAGSET=1,\"01111111000000000000000000000001\""), kOk);
  std::string trace = at("AT+TDIAGRUN");
  EXPECT_EQ(trace.rfind("\r\n+TDIAGRUN: 0\r\ntraceroute to 127.0.0.1", 0), 0u) << trace;
  EXPECT_EQ(at("AT+TDIAGGET"), "\r\n+TDIAGGET: 1,\"01111111000000000000000000000001\"\r\n\r\nOK\r\n");

  // No route: the tool fails without a line of output.
  ASSERT_EQ(at("AT+TDIAGSET=0,\"192.0.2.1\""), kOk);
  EXPECT_EQ(at("AT+TDIAGRUN"), kError);
}

TEST_F(DiagTest, LogCaptureStartsRestartsAndStops)
{
  EXPECT_EQ(at("AT+TDIAGLOG=\"data/logs\",\"vant\",0,3,0,1,0,0,1"), kError);
  EXPECT_EQ(at("AT+TDIAGLOG=\"/data/../etc\",\"vant\",0,3,0,1,0,0,1"), kError);
  EXPECT_EQ(at("AT+TDIAGLOG=\"/data/logs\",\"" + std::string(65, 'k') + "\",0,3,0,1,0,0,1"), kError);

  ASSERT_EQ(at("AT+TDIAGLOG=\"/data/logs/\",\"vant\",0,3,7,1,0,0,1"), kOk);
  EXPECT_EQ(at("AT+TDIAGLOG?"), "\r\n+TDIAGLOG: \"/data/logs/\",\"vant\",0,3,7,1,0,0,1\r\n\r\nOK\r\n");
  // A request refused for its keyword keeps the path too.
  EXPECT_EQ(at("AT+TDIAGLOG=\"/data/other\",\"" + std::string(65, 'k') + "\",0,3,0,1,0,0,1"), kError);
  EXPECT_EQ(at("AT+TDIAGLOG?"), "\r\n+TDIAGLOG: \"/data/logs/\",\"vant\",0,3,7,1,0,0,1\r\n\r\nOK\r\n");
  ASSERT_TRUE(wait_until([] { return files("/data/logs/aplog/APLog_*/early_system.log").size() == 1; }));
  EXPECT_EQ(files("/data/logs/aplog/APLog_*/system_ALL_vant.log").size(), 1u);
  EXPECT_EQ(files("/data/logs/kmsg/kmsg_*/dmesg.log").size(), 1u);
  EXPECT_EQ(files("/data/logs/kmsg/kmsg_*/kmsg.log").size(), 1u);
  ASSERT_TRUE(wait_until([this] { return count_recorded("logread -S 20480 -f") == 1; }));
  EXPECT_EQ(count_recorded("logread -S 20480 -F /data/logs/aplog/APLog_"), 1);

  // The same settings again start nothing; a new level restarts the system-log capture only.
  ASSERT_EQ(at("AT+TDIAGLOG=\"/data/logs/\",\"vant\",0,3,7,1,0,0,1"), kOk);
  ASSERT_EQ(at("AT+TDIAGLOG=\"/data/logs/\",\"vant\",0,4,7,1,0,0,1"), kOk);
  ASSERT_TRUE(wait_until([this] { return count_recorded("logread -S 20480 -f") == 2; }));
  // Only the follower of the new capture runs; the old one was stopped.
  EXPECT_TRUE(wait_until([] { return running("logread -S 20480 -f") == 1; }));

  // Off: the children are stopped, and the filter writes out what it kept.
  ASSERT_EQ(at("AT+TDIAGLOG=\"/data/logs/\",\"vant\",0,4,7,0,0,0,0"), kOk);
  ASSERT_TRUE(wait_until([] { return running("logread") == 0 && running("grep -F") == 0; }));
  std::string captured = read_file(files("/data/logs/aplog/APLog_*/system_ALL_vant.log").at(0));
  EXPECT_NE(captured.find("daemon.info fwa[1]: vant start"), std::string::npos) << captured;
  EXPECT_EQ(captured.find("kernel: module up"), std::string::npos) << captured;

  // A keyword is filtered as plain text, and only its safe characters name the file.
  ASSERT_EQ(at("AT+TDIAGLOG=\"/data/logs\",\"x$(id)/..\",1,3,7,1,0,0,0"), kOk);
  ASSERT_TRUE(wait_until([] { return files("/data/logs/aplog/APLog_*/system_FWA_xid.log").size() == 1; }));
  ASSERT_TRUE(wait_until([this] { return count_recorded("logread -e fwa -S 20480 -f") == 1; }));

  // The daemon's end ends its captures.
  stop(SIGTERM);
  EXPECT_TRUE(wait_until([] { return running("logread") == 0 && running("grep -F") == 0; }));
}

}  // namespace
}  // namespace e2e
