// The location-API adapter against the simulated engine: request mappings, answers, failures and
// the events it hands on.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "qmi_test_util.h"
#include "vant_gnss_pal.h"
#include "vant_loc_v02.h"

namespace {

// What the adapter hands to the NMEA functions, in order.
struct event_log {
  // Guards calls, which is filled from the library's thread and read by the test thread.
  std::mutex mu;
  std::condition_variable cv;
  std::vector<std::string> calls;
  void add(const std::string &s)
  {
    std::lock_guard<std::mutex> l(mu);
    calls.push_back(s);
    cv.notify_all();
  }
  bool wait_for(size_t n)
  {
    std::unique_lock<std::mutex> l(mu);
    // Waits up to 20 seconds for at least n recorded calls; returns false on timeout.
    return cv.wait_for(l, std::chrono::seconds(20), [&] { return calls.size() >= n; });
  }
};
event_log g_events;

// Each lambda records a tagged string; the comma expression adds the record first and then returns
// 0.
const vant_gnss_pal_nmea_ops k_ops = {
    [](const char *t) { return g_events.add(std::string("save:") + t), 0; },
    [](const char *t) { return g_events.add(std::string("write:") + t), 0; },
    [] { g_events.add("clean"); },
};

template <typename T>
T last_request(unsigned msg_id, int *len = nullptr)
{
  T rec{};
  // The simulator reports a length of -1 when no such request was sent, and the tests rely on
  // that.
  int n = vant_modem_sim_last_request("loc", msg_id, &rec, sizeof rec);
  if (len)
    *len = n;
  return rec;
}

void fail_next(unsigned msg_id, const std::string &how)
{
  // Builds a simulator command that makes only the next request with this id fail; how supplies
  // the failing field, either a result or a transport code.
  sim_ctl(R"({"cmd":"fail","service":"loc","msg_id":)" + std::to_string(msg_id) + "," + how +
          R"(,"count":1})");
}

class GnssPalTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite()
  {
    // The ops and key are set before init so that init's registration already uses the test key.
    // Init runs once, so the client persists across tests.
    vant_gnss_pal_set_nmea_ops(&k_ops);
    vant_gnss_pal_set_master_client_key(0x1234ABCD);
    vant_gnss_pal_init();
  }
  // Resets the simulator before each test so recorded requests and failures do not carry over.
  void SetUp() override { sim_ctl(R"({"cmd":"reset"})"); }
};

TEST_F(GnssPalTest, InitRegistersTheConfiguredMasterKey)
{
  vant_gnss_pal_RegMasterClient();
  EXPECT_EQ(last_request<vant_loc_reg_master_client_req>(VANT_LOC_REG_MASTER_CLIENT_V02).key,
            0x1234ABCDu);
  EXPECT_EQ(vant_gnss_pal_client_ready(), 1);
}

TEST_F(GnssPalTest, OperationModesMapToTheEngine)
{
  const struct {
    uint32_t module, engine;
  } cases[] = {{0, 4}, {1, 2}, {2, 3}, {3, 4}, {5, 4}, {6, 5}, {7, 6}};
  for (const auto &c : cases) {
    EXPECT_EQ(vant_gnss_pal_SetGnssMode(c.module), 0) << c.module;
    EXPECT_EQ(sim_get("loc_mode"), std::to_string(c.engine)) << c.module;
  }
  fail_next(VANT_LOC_SET_OPERATION_MODE_V02, R"("result":3)");
  EXPECT_EQ(vant_gnss_pal_SetGnssMode(1), -1);
  // The failed request left the engine at 6, the value from the last case (module 7).
  EXPECT_EQ(sim_get("loc_mode"), "6");
}

TEST_F(GnssPalTest, EngineLockInRangeOnly)
{
  for (uint32_t bad : {0u, 5u})
    EXPECT_EQ(vant_gnss_pal_set_gps_lock(bad), 3);
  int len = 0;
  last_request<vant_loc_set_engine_lock_req>(VANT_LOC_SET_ENGINE_LOCK_V02, &len);
  // Out-of-range values return 3 before any request, so the simulator recorded none.
  EXPECT_EQ(len, -1);  // nothing was sent
  EXPECT_EQ(vant_gnss_pal_set_gps_lock(4), 0);
  uint32_t lock = 0;
  EXPECT_EQ(vant_gnss_pal_get_gps_lock(&lock), 1);
  EXPECT_EQ(lock, 4u);
  EXPECT_EQ(vant_gnss_pal_get_gps_lock(nullptr), 0);
  fail_next(VANT_LOC_SET_ENGINE_LOCK_V02, R"("result":1)");
  EXPECT_EQ(vant_gnss_pal_set_gps_lock(1), -1);
}

TEST_F(GnssPalTest, SuplVersionCodes)
{
  // Code 3 is out of range, and the recorded length of -1 shows nothing was sent.
  EXPECT_EQ(vant_gnss_pal_SetSuplVersion(3), -1);
  int len = 0;
  last_request<vant_loc_set_protocol_config_req>(VANT_LOC_SET_PROTOCOL_CONFIG_V02, &len);
  EXPECT_EQ(len, -1);
  const struct {
    uint32_t code, engine;
  } set[] = {{0, 1}, {1, 2}, {2, 4}};
  for (const auto &c : set) {
    EXPECT_EQ(vant_gnss_pal_SetSuplVersion(c.code), 0);
    EXPECT_EQ(sim_get("loc_supl_version"), std::to_string(c.engine));
  }
  const struct {
    uint32_t engine;
    int rc;
    uint32_t code;
  } get[] = {{1, 0, 0}, {2, 0, 1}, {3, 0, 1}, {4, 0, 2}};
  for (const auto &c : get) {
    sim_set("loc_supl_version", std::to_string(c.engine));
    uint32_t code = 99;
    EXPECT_EQ(vant_gnss_pal_GetSuplVersion(&code), c.rc);
    EXPECT_EQ(code, c.code) << c.engine;
  }
  EXPECT_EQ(vant_gnss_pal_ControlSuplCertificate(2), 3);
  EXPECT_EQ(vant_gnss_pal_ControlSuplCertificate(1), 0);
  uint32_t state = 0;
  EXPECT_EQ(vant_gnss_pal_GetSuplCertificateState(&state), 0);
  EXPECT_EQ(state, 1u);
}

TEST_F(GnssPalTest, ServerUrlReadBack)
{
  EXPECT_EQ(vant_gnss_pal_SetAgpsServerAndPort("supl.example.org", 7275), 0);
  EXPECT_EQ(sim_get("loc_server"), "supl.example.org:7275");
  const struct {
    const char *url, *host;
    int port;
  } cases[] = {
      {"a:1", "a", 1},                // one letter and a port
      {"ab", "keep", 255},            // too short to scan: nothing changes
      {"", "keep", 255},              // no URL from the engine
      {"host.example", "host.example", 255},  // no port: port unchanged
      {"h.example:7276", "h.example", 7276},
      {"fe80::1", "fe80", 255},       // cut at the first colon; nothing numeric follows
  };
  for (const auto &c : cases) {
    sim_set("loc_server", std::string("\"") + c.url + "\"");
    char host[256] = "keep";
    int port = 255;
    EXPECT_EQ(vant_gnss_pal_GetAgpsServerAndPort(host, &port), 0) << c.url;
    EXPECT_STREQ(host, c.host) << c.url;
    EXPECT_EQ(port, c.port) << c.url;
  }
  int port = 0;
  EXPECT_EQ(vant_gnss_pal_GetAgpsServerAndPort(nullptr, &port), 3);
}

TEST_F(GnssPalTest, AidingDataDeletionAndItsFallback)
{
  EXPECT_EQ(vant_gnss_pal_deleteAidingData(1), 0);
  auto r = last_request<vant_loc_delete_gnss_service_data_req>(VANT_LOC_DELETE_GNSS_SERVICE_DATA_V02);
  EXPECT_EQ(r.deleteAllFlag, 0);
  EXPECT_EQ(r.deleteSatelliteData_valid, 1);
  EXPECT_EQ(r.system, 0x1Fu);
  EXPECT_EQ(r.deleteSatelliteDataMask, 0x01u);
  EXPECT_EQ(vant_gnss_pal_deleteAidingData(2), 0);
  EXPECT_EQ(last_request<vant_loc_delete_gnss_service_data_req>(VANT_LOC_DELETE_GNSS_SERVICE_DATA_V02)
                .deleteAllFlag,
            1);

  // An engine without the message gets the older one.
  fail_next(VANT_LOC_DELETE_GNSS_SERVICE_DATA_V02, R"("transport":2)");
  // The transport failure stands for the unsupported result that triggers the fallback, and type 0
  // sends the older request with delete-all set to 1.
  EXPECT_EQ(vant_gnss_pal_deleteAidingData(0), 0);
  EXPECT_EQ(last_request<vant_loc_delete_assist_data_req>(VANT_LOC_DELETE_ASSIST_DATA_V02).deleteAllFlag, 1);
  // Failures are failures.
  fail_next(VANT_LOC_DELETE_GNSS_SERVICE_DATA_V02, R"("transport":2)");
  fail_next(VANT_LOC_DELETE_ASSIST_DATA_V02, R"("result":1)");
  EXPECT_EQ(vant_gnss_pal_deleteAidingData(0), -1);
  // A failed status on the newer message is an ordinary failure, so no fallback is tried.
  fail_next(VANT_LOC_DELETE_GNSS_SERVICE_DATA_V02, R"("result":4)");
  EXPECT_EQ(vant_gnss_pal_deleteAidingData(0), -1);
}

TEST_F(GnssPalTest, CertificatesInjectAndDelete)
{
  const uint8_t data[3] = {1, 2, 3};
  EXPECT_EQ(vant_gnss_pal_InjectSuplCertificate(2, 3, data), 0);
  EXPECT_EQ(vant_gnss_pal_InjectSuplCertificate(5, 3, data), 0);
  EXPECT_EQ(sim_get("loc_certs"), "[ 2, 5 ]");
  EXPECT_EQ(vant_gnss_pal_DeleteSuplCertificate(2), 0);
  EXPECT_EQ(sim_get("loc_certs"), "[ 5 ]");
  fail_next(VANT_LOC_DELETE_SUPL_CERT_V02, R"("result":1)");
  // The call succeeds at transport level, but the failed status in the answer still gives -1.
  EXPECT_EQ(vant_gnss_pal_DeleteSuplCertificate(5), -1);  // the answer's status counts too
  EXPECT_EQ(vant_gnss_pal_DeleteSuplCertificate(255), 0);
  auto r = last_request<vant_loc_delete_supl_cert_req>(VANT_LOC_DELETE_SUPL_CERT_V02);
  // Id 255 sends the request without an id, and every stored certificate is gone.
  EXPECT_EQ(r.suplCertId_valid, 0);
  EXPECT_EQ(sim_get("loc_certs"), "[ ]");
}

TEST_F(GnssPalTest, StartStopAndALateAnswer)
{
  EXPECT_EQ(vant_gnss_pal_location_start(2000), 0);
  auto s = last_request<vant_loc_start_req>(VANT_LOC_START_V02);
  EXPECT_EQ(s.sessionId, 5);
  EXPECT_EQ(s.fixRecurrence, 1u);
  EXPECT_EQ(s.horizontalAccuracyLevel, 3u);
  EXPECT_EQ(s.intermediateReportState_valid, 0);
  EXPECT_EQ(s.minInterval, 2000u);
  EXPECT_EQ(sim_get("loc_session"), "1");
  EXPECT_EQ(vant_gnss_pal_stopFix(), 0);
  EXPECT_EQ(sim_get("loc_session"), "0");
  // A transport failure on stop is reported as -1.
  fail_next(VANT_LOC_STOP_V02, R"("transport":6)");
  EXPECT_EQ(vant_gnss_pal_stopFix(), -1);

  // An answer later than the wait is a failure.
  sim_ctl(R"({"cmd":"delay","service":"loc","msg_id":74,"ms":3000})");
  // SetGnssMode waits 1000 ms, so an answer held back 3000 ms comes too late and counts as a
  // failure. The delay is set back to 0 afterwards.
  EXPECT_EQ(vant_gnss_pal_SetGnssMode(2), -1);
  sim_ctl(R"({"cmd":"delay","service":"loc","msg_id":74,"ms":0})");
}

TEST_F(GnssPalTest, WithoutClientStopFailsAndLockOpensOne)
{
  vant_gnss_pal_GnssClientClose();
  // After a close, stop does not reopen, so nothing is sent; the lock call below goes through
  // client() and reopens.
  EXPECT_EQ(vant_gnss_pal_stopFix(), -1);
  int len = 0;
  last_request<vant_loc_stop_req>(VANT_LOC_STOP_V02, &len);
  EXPECT_EQ(len, -1);
  EXPECT_EQ(vant_gnss_pal_set_gps_lock(2), 0);  // opened on the way
  EXPECT_EQ(sim_get("loc_lock"), "2");
}

TEST_F(GnssPalTest, EventsReachTheNmeaFunctionsInOrder)
{
  {
    std::lock_guard<std::mutex> l(g_events.mu);
    g_events.calls.clear();
  }
  // The sentence is two characters short of the buffer; with the trailing "\r\n" the expectation
  // shows it reaching the full size, so one character is cut to leave room for the terminator.
  std::string longest(VANT_LOC_NMEA_STRING_MAX - 2, 'A');
  sim_ctl(R"({"cmd":"indicate","service":"loc","msg":"nmea","text":"$GPGGA,1*00"})");
  sim_ctl(R"({"cmd":"indicate","service":"loc","msg":"nmea","text":")" + longest + "\"}");
  sim_ctl(R"({"cmd":"indicate","service":"loc","msg":"position"})");
  // Expects five calls: save and write for each of the two sentences, then clean for the position
  // report.
  ASSERT_TRUE(g_events.wait_for(5));
  std::lock_guard<std::mutex> l(g_events.mu);
  std::string cut = (longest + "\r\n").substr(0, VANT_LOC_NMEA_STRING_MAX - 1);
  EXPECT_EQ(g_events.calls, (std::vector<std::string>{"save:$GPGGA,1*00\r\n", "write:$GPGGA,1*00\r\n",
                                                      "save:" + cut, "write:" + cut, "clean"}));
}

TEST_F(GnssPalTest, DisableFileIsReadAtStart)
{
  const char *path = VANT_GNSS_DISABLE_FILE;
  ASSERT_EQ(system("mkdir -p /sys/module/vant_w_disable/parameters"), 0);
  const struct {
    const char *text;  // nullptr: no file
    uint8_t status;
  } steps[] = {{"0\n", 1}, {"1\n", 0}, {"", 0}, {"x", 0}, {"0", 1}, {nullptr, 1}, {"1", 0}};
  for (const auto &s : steps) {
    unlink(path);
    if (s.text)
      std::ofstream(path) << s.text;
    vant_gnss_pal_disable_init();
    EXPECT_EQ(vant_gnss_pal_get_disable_status(), s.status) << (s.text ? s.text : "(none)");
  }
  unlink(path);
}

}  // namespace
