// The misc module over AT as a client sees it: readings from fixture nodes, the temperature report,
// GPIO through the simulated driver, flight mode, flag files, the commands that reach the sandbox's
// stubs and the NV backup that a later start puts back into the modem.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "daemon_fixture.h"
#include "store_fault.h"
#include "vant_client.h"

namespace e2e {
namespace {

constexpr char kOk[] = "\r\nOK\r\n";
constexpr char kError[] = "\r\nERROR\r\n";
constexpr char kIio[] = "/sys/bus/iio/devices/iio:device0/";
constexpr char kFmode[] = "/etc/fmode_enable.cfg";
constexpr char kWDisable[] = "/sys/module/vant_w_disable/parameters/enable";
constexpr char kGpioDev[] = "/dev/vant_gpio_ctl";
constexpr char kCmScript[] = "/etc/initscripts/vant_start_qcmap_cm_daemon";
constexpr char kRestoreFlag[] = "/vantnv/cus_nv_restore_flag";

// One request on the simulated modem's control socket; the reply line.
std::string sim(const std::string &req)
{
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const char name[] = "vant-modem-sim";
  memcpy(addr.sun_path + 1, name, sizeof name - 1);
  socklen_t len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + sizeof name - 1);
  std::string reply;
  if (connect(fd, reinterpret_cast<sockaddr *>(&addr), len) == 0) {
    std::string line = req + "\n";
    if (write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size())) {
      char c;
      while (read(fd, &c, 1) == 1 && c != '\n')
        reply += c;
    }
  }
  close(fd);
  return reply;
}

void zone(int z, const std::string &millideg)
{
  write_file("/sys/class/thermal/thermal_zone" + std::to_string(z) + "/temp", millideg + "\n");
}

class MiscTest : public DaemonTest {
 protected:
  void SetUp() override
  {
    DaemonTest::SetUp();
    ASSERT_EQ(system("rm -rf /sys/class/thermal /sys/bus /sys/module /sys/devices /data/cb "
                     "/etc/firmware_id /vantnv/data /etc/initscripts /data/cm_started"),
              0);
    unlink(kGpioDev);
    unlink(kRestoreFlag);
    write_file(kFmode, std::string(1, '\0'));
    write_file(kWDisable, "");
    write_file("/vantnv/data/.keep", "");
  }
  void TearDown() override
  {
    DaemonTest::TearDown();
    unlink(kGpioDev);
  }
  void start_misc()
  {
    start();
    connect();
    commands_from_ = read_file(kCommandsLog).size();
  }
  // Text of the next frame from the daemon that holds text, or "" when none comes.
  std::string next_frame_with(const std::string &text)
  {
    vant_client_frame f;
    while (client_->recv_frame(&f, kLimitMs) == 1) {
      std::string t = vant_client_frame_text(f);
      if (t.find(text) != std::string::npos)
        return t;
    }
    return "";
  }
  bool recorded(const std::string &line) const
  {
    for (const std::string &l : commands())
      if (l == line)
        return true;
    return false;
  }
};

TEST_F(MiscTest, ReadingsFromTheNodes)
{
  write_file(std::string(kIio) + "in_temp_adc0_input", "1800999\n");
  write_file(std::string(kIio) + "in_temp_adc1_input", "900000\n");
  write_file(std::string(kIio) + "in_voltage_vph_pwr_input", "3800000\n");
  const char *sensors[] = {"in_temp_pmx65_ambient_therm_input", "in_temp_pmx65_die_temp_input",
                           "in_temp_pmx65_mdm_case_therm_input", "in_temp_pmx65_pa_therm1_input",
                           "in_temp_pmx65_pa_therm2_input"};
  for (const char *s : sensors)
    write_file(std::string(kIio) + s, "31\n");
  write_file("/sys/class/thermal/thermal_zone30/type", "pa\n");
  zone(30, "40000");
  start_misc();

  EXPECT_EQ(at("AT+MMAD"), "\r\n+MMAD: 0,1800\r\n+MMAD: 1,900\r\n\r\nOK\r\n");
  EXPECT_EQ(at("AT+CBC"), "\r\n+CBC: 0,3800\r\n\r\nOK\r\n");
  std::string dump = at("AT+GTLADC");
  EXPECT_NE(dump.find("in_temp_pmx65_ambient_therm_input: 31\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("[zone1]:pa 40000\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("HWID gpio value: 000"), std::string::npos) << dump;

  // An unreadable channel is an error, never a value made of its error code.
  unlink((std::string(kIio) + "in_temp_adc1_input").c_str());
  EXPECT_EQ(at("AT+MMAD"), kError);
  unlink((std::string(kIio) + sensors[2]).c_str());
  EXPECT_EQ(at("AT+GTLADC"), kError);
}

TEST_F(MiscTest, TemperatureAnswersAndReport)
{
  zone(0, "41000");
  zone(3, "250000");   // out of range: ignored
  zone(5, "-210000");  // likewise
  zone(7, "39500");
  start_misc();

  EXPECT_EQ(at("AT+MTSM=1"), "\r\n+MTSM: 41\r\n\r\nOK\r\n");
  EXPECT_EQ(at("AT+MTSM=7"), "\r\n+MTSM: 39\r\n\r\nOK\r\n");
  EXPECT_EQ(at("AT+MTSM=6"), "\r\n+MTSM: 0\r\n\r\nOK\r\n");  // cold or missing zones give 0

  ASSERT_EQ(at("AT+MTSM=2,1"), kOk);
  EXPECT_NE(next_frame_with("+MTSM:").find("+MTSM: 41\r\n"), std::string::npos);
  EXPECT_EQ(at("AT+MTSM?"), "\r\n+MTSM: 2,1\r\n\r\nOK\r\n");

  // Refused requests stop the report all the same and keep the old settings.
  for (const char *bad : {"AT+MTSM=2,0", "AT+MTSM=2,256", "AT+MTSM=3,10,20", "AT+MTSM=2,10,5",
                          "AT+MTSM=4", "AT+MTSM=-1", "AT+MTSM=3,10,50,40"})
    EXPECT_EQ(at(bad), kError) << bad;
  EXPECT_EQ(at("AT+MTSM?"), "\r\n+MTSM: 2,1\r\n\r\nOK\r\n");

  // Mode 3 reports only outside its band; 41 lies inside 40..45.
  ASSERT_EQ(at("AT+MTSM=3,1,40,45"), kOk);
  EXPECT_EQ(at("AT+MTSM?"), "\r\n+MTSM: 3,1,40,45\r\n\r\nOK\r\n");
  ASSERT_EQ(at("AT+MTSM=3,1,10,20"), kOk);
  EXPECT_NE(next_frame_with("+MTSM:").find("+MTSM: 41\r\n"), std::string::npos);
  EXPECT_EQ(at("AT+MTSM=0"), kOk);
}

TEST_F(MiscTest, GpioThroughTheSimulatedDriver)
{
  start_misc();
  // Without the device the pin text is empty and requests fail.
  EXPECT_EQ(at("AT+GPIO=?"), "\r\n+GPIO: (),(0-2),(0,1)\r\n\r\nOK\r\n");
  EXPECT_EQ(at("AT+GPIO=6,2"), kError);

  write_file(kGpioDev, "1-10,21");
  EXPECT_EQ(at("AT+GPIO=?"), "\r\n+GPIO: (1-10,21),(0-2),(0,1)\r\n\r\nOK\r\n");
  ASSERT_NE(sim(R"({"cmd":"set","key":"gpio_levels","value":{"6":1}})").find("\"ok\":true"), std::string::npos);
  EXPECT_EQ(at("AT+GPIO=6,2"), "\r\n+GPIO: 1\r\n\r\nOK\r\n");
  EXPECT_EQ(at("AT+GPIO=7,2"), "\r\n+GPIO: 0\r\n\r\nOK\r\n");

  EXPECT_EQ(at("AT+GPIO=5,1"), kOk);  // value 0 when not given
  EXPECT_NE(sim(R"({"cmd":"last_request","service":"gpio","msg_id":"0x6702"})").find("\"hex\":\"050000000100000000000000\""),
            std::string::npos);
  EXPECT_EQ(at("AT+GPIO=5,0,1"), kOk);
  EXPECT_NE(sim(R"({"cmd":"last_request","service":"gpio","msg_id":"0x6702"})").find("\"hex\":\"050000000000000001000000\""),
            std::string::npos);

  for (const char *bad : {"AT+GPIO=5", "AT+GPIO=5,2,1", "AT+GPIO=5,3", "AT+GPIO=5,1,2"})
    EXPECT_EQ(at(bad), kError) << bad;
  sim(R"({"cmd":"fail","service":"gpio","msg_id":"0x6702","result":1,"error":5})");
  EXPECT_EQ(at("AT+GPIO=5,1,1"), kError);
}

TEST_F(MiscTest, FlightModeSetsFlagLineAndModem)
{
  start_misc();
  EXPECT_EQ(read_file(kWDisable), "0");  // the stored flag, applied at start
  EXPECT_EQ(at("AT+GTFMODE?"), "\r\n+GTFMODE: 0\r\n\r\nOK\r\n");

  ASSERT_EQ(at("AT+GTFMODE=1"), kOk);
  EXPECT_EQ(read_file(kFmode), std::string(1, '\1'));
  EXPECT_EQ(read_file(kWDisable), "1");
  EXPECT_TRUE(recorded("mount -o remount,rw /"));
  EXPECT_FALSE(recorded("mount -o remount,ro /"));  // "/" was not read-only before
  EXPECT_EQ(at("AT+GTFMODE?"), "\r\n+GTFMODE: 1\r\n\r\nOK\r\n");

  // The same flag again changes nothing.
  commands_from_ = read_file(kCommandsLog).size();
  ASSERT_EQ(at("AT+GTFMODE=1"), kOk);
  EXPECT_TRUE(commands().empty() || commands() == std::vector<std::string>{""});

  sim(R"({"cmd":"reset"})");
  ASSERT_EQ(at("AT+GTFMODE=0"), kOk);
  EXPECT_EQ(read_file(kFmode), std::string(1, '\0'));
  EXPECT_NE(sim(R"({"cmd":"last_request","service":"m2m","msg_id":"0x1F"})").find("\"hex\":\"0101\""),
            std::string::npos);

  // A modem that refuses the W_DISABLE request fails the command.
  ASSERT_EQ(at("AT+GTFMODE=1"), kOk);
  sim(R"({"cmd":"fail","service":"m2m","msg_id":"0x1F","transport":-1})");
  EXPECT_EQ(at("AT+GTFMODE=0"), kError);

  // Without the flag file nothing can be set, and nothing else follows.
  unlink(kFmode);
  write_file(kWDisable, "x");
  EXPECT_EQ(at("AT+GTFMODE=1"), kError);
  EXPECT_EQ(read_file(kWDisable), "x");
  EXPECT_EQ(at("AT+GTFMODE=2"), kError);
}

TEST_F(MiscTest, FilesAndStubs)
{
  write_file(kCmScript, "#!/bin/sh\necho started >> /data/cm_started\n");
  ASSERT_EQ(chmod(kCmScript, 0755), 0);
  start_misc();

  // Cell-broadcast flags: numeric channel texts in every base.
  for (const char *ch : {"0x0F", "017"})
    EXPECT_EQ(at(std::string("AT+GTCBWRITE=") + ch + ",2"), kOk) << ch;
  EXPECT_EQ(at("AT+GTCBWRITE=4,1"), kOk);
  for (const char *bad : {"AT+GTCBWRITE=0,1", "AT+GTCBWRITE=16,1", "AT+GTCBWRITE=3,3"})
    EXPECT_EQ(at(bad), kError) << bad;
  EXPECT_EQ(at("AT+GTCB?"),
            "\r\n+GTCB: 100020003000400150006000700080009000A000B000C000D000E000F002\r\n\r\nOK\r\n");
  std::string cb = read_file("/data/cb");
  cb[4] = 3;
  write_file("/data/cb", cb);
  EXPECT_EQ(at("AT+GTCB?"), kError);

  // Efuse and chip serial number come from the devmem tool (a stub here, printing nothing).
  EXPECT_EQ(at("AT+GTFUSE?"), "\r\n+GTFUSE: \r\n\r\nOK\r\n");
  EXPECT_EQ(at("AT+GTGETCHIPSN?"), "\r\n+GTGETCHIPSN: \r\n\r\nOK\r\n");
  EXPECT_TRUE(recorded("devmem 0x000A01D0"));
  EXPECT_TRUE(recorded("devmem 0XA60A8"));

  // Firmware id: 32 hex characters, 16 bytes, mode 0644.
  EXPECT_EQ(at("AT+GTFWID?"), kError);
  EXPECT_EQ(at("AT+GTFWID=00112233445566778899AABBCCDDEEFF"), kOk);
  EXPECT_EQ(read_file("/etc/firmware_id"),
            std::string("\x00\x11\x22\x33\x44\x55\x66\x77\x88\x99\xaa\xbb\xcc\xdd\xee\xff", 16));
  struct stat st;
  ASSERT_EQ(stat("/etc/firmware_id", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  EXPECT_EQ(at("AT+GTFWID?"), "\r\n+GTFWID: 00112233445566778899aabbccddeeff\r\n\r\nOK\r\n");
  for (const char *bad : {"AT+GTFWID=00112233445566778899aabbccddeef", "AT+GTFWID=00112233445566778899aabbccddeeff0",
                          "AT+GTFWID=0011223344556677889xaabbccddeeff"})
    EXPECT_EQ(at(bad), kError) << bad;

  // Start option: the connection-manager script starts once.
  EXPECT_EQ(at("AT+GTOPT?"), "\r\n+GTOPT: 0\r\n\r\nOK\r\n");
  EXPECT_EQ(at("AT+GTOPT=1"), kOk);
  EXPECT_EQ(at("AT+GTOPT=1"), kOk);
  EXPECT_EQ(at("AT+GTOPT?"), "\r\n+GTOPT: 1\r\n\r\nOK\r\n");
  EXPECT_EQ(read_file("/vantnv/data/startup_option"), "1");
  EXPECT_TRUE(wait_until([] { return read_file("/data/cm_started") == "started\n"; }));
  EXPECT_EQ(at("AT+GTOPT=2"), kError);

  // Recovery settings; missing addresses take the defaults, a missing count keeps the stored one.
  EXPECT_EQ(at("AT+GTNAROPEN?"), "\r\n+GTNAROPEN: 0\r\n\r\nOK\r\n");
  EXPECT_EQ(at("AT+GTNAROPEN=1,\"10.0.0.1\",\"10.0.0.2\",3,5"), kOk);
  EXPECT_EQ(at("AT+GTNAROPEN?"), "\r\n+GTNAROPEN: 1,10.0.0.1,10.0.0.2,3,5\r\n\r\nOK\r\n");
  EXPECT_EQ(at("AT+GTNAROPEN=2"), kOk);
  EXPECT_EQ(at("AT+GTNAROPEN?"), "\r\n+GTNAROPEN: 2,8.8.8.8,1.1.1.1,3,5\r\n\r\nOK\r\n");

  EXPECT_EQ(at("AT+GTDEBUGCONSOLE=1"), kOk);
  EXPECT_EQ(at("AT+GTDEBUGCONSOLE=2"), kError);
  EXPECT_EQ(at("AT+GTDEBUGCONSOLE?"), "\r\n+GTDEBUGCONSOLE: 0\r\n\r\nOK\r\n");

  // +GTSET is not offered over AT: the modem's to serve.
  for (const char *cmd : {"AT+GTSET?", "AT+GTSET=\"OTALOG\",0"}) {
    int code = 0;
    EXPECT_EQ(at(cmd, &code), kError);
    EXPECT_EQ(code, 302) << cmd;
  }
}

// Recovery settings the store refuses are answered with ERROR and not shown as taken.
TEST_F(MiscTest, RecoverySettingsTheStoreRefusesStayOld)
{
  start_misc();
  const std::string old = "\r\n+GTNAROPEN: 1,10.0.0.1,10.0.0.2,3,5\r\n\r\nOK\r\n";
  ASSERT_EQ(at("AT+GTNAROPEN=1,\"10.0.0.1\",\"10.0.0.2\",3,5"), kOk);
  refuse_item("MISC", "REVOERY_INFO");
  EXPECT_EQ(at("AT+GTNAROPEN=1,\"10.9.9.9\",\"10.8.8.8\",7,9"), kError);
  EXPECT_EQ(at("AT+GTNAROPEN?"), old);
  EXPECT_EQ(at("AT+GTNAROPEN=0"), kError);
  EXPECT_EQ(at("AT+GTNAROPEN?"), old);
  accept_all_items();
}

TEST_F(MiscTest, NvChangeReportIsPutBackAtTheNextStartWithTheFlag)
{
  start_misc();
  ASSERT_EQ(at("AT+GTLOGLVL=0"), kOk);  // the store is logged at debug level
  // An entry larger than one NV write can carry is skipped; the others still go back.
  std::string report = R"({"cmd":"indicate","service":"m2m","msg":"nv_cfg_report","change_type":0,)"
                       R"("entries":[{"path":"/nv/item_files/odm/restore_a","hex":"0102"},)"
                       R"({"path":"/nv/item_files/odm/restore_big","hex":")" + std::string(1002, 'A') + R"("},)"
                       R"({"path":"/nv/item_files/odm/restore_b","text":"abc"}]})";
  ASSERT_NE(sim(report).find("\"ok\":true"), std::string::npos);
  ASSERT_TRUE(wait_until([] { return read_file(kDaemonLog).find("nv change report stored") != std::string::npos; }));
  // A report of another change type is not stored over it.
  sim(R"({"cmd":"indicate","service":"m2m","msg":"nv_cfg_report","change_type":1,)"
      R"("entries":[{"path":"/nv/item_files/odm/restore_c","hex":"09"}]})");
  ASSERT_TRUE(wait_until([] { return read_file(kDaemonLog).find("UNKHOW nv change type is 1.") != std::string::npos; }));
  stop(SIGTERM);

  // Without the flag nothing is restored.
  start_misc();
  EXPECT_NE(sim(R"({"cmd":"nv_get","path":"/nv/item_files/odm/restore_a"})").find("\"ok\":false"), std::string::npos);
  stop(SIGTERM);

  write_file(kRestoreFlag, "");
  start_misc();
  EXPECT_NE(sim(R"({"cmd":"nv_get","path":"/nv/item_files/odm/restore_a"})").find("\"hex\":\"0102\""), std::string::npos);
  EXPECT_NE(sim(R"({"cmd":"nv_get","path":"/nv/item_files/odm/restore_b"})").find("\"hex\":\"616263\""), std::string::npos);
  EXPECT_NE(sim(R"({"cmd":"nv_get","path":"/nv/item_files/odm/restore_c"})").find("\"ok\":false"), std::string::npos);
  EXPECT_NE(sim(R"({"cmd":"nv_get","path":"/nv/item_files/odm/restore_big"})").find("\"ok\":false"), std::string::npos);
  EXPECT_FALSE(exists(kRestoreFlag));
  EXPECT_TRUE(wait_until([this] { return kmsg().find("cus_nv_restore_flag is exist") != std::string::npos; }));
}

// The modem sends a report once: one the store refuses is written when the store takes it again,
// and a later start puts it back as any other.
TEST_F(MiscTest, NvChangeReportTheStoreRefusesIsStoredLater)
{
  start_misc();
  ASSERT_EQ(at("AT+GTLOGLVL=0"), kOk);
  refuse_item("MISC", "SIMLOCK_INFO");
  ASSERT_NE(sim(R"({"cmd":"indicate","service":"m2m","msg":"nv_cfg_report","change_type":0,)"
                R"("entries":[{"path":"/nv/item_files/odm/restore_a","hex":"0102"}]})")
                .find("\"ok\":true"),
            std::string::npos);
  ASSERT_TRUE(log_shows("write simlock info faild"));
  accept_all_items();
  ASSERT_TRUE(log_shows("kept write of MISC SIMLOCK_INFO stored", kKeptWriteLimitMs));
  stop(SIGTERM);

  write_file(kRestoreFlag, "");
  start_misc();
  EXPECT_NE(sim(R"({"cmd":"nv_get","path":"/nv/item_files/odm/restore_a"})").find("\"hex\":\"0102\""),
            std::string::npos);
}

}  // namespace
}  // namespace e2e
