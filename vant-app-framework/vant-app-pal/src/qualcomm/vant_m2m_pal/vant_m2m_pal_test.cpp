/*
 * Tests the m2m adapter's client life cycle and the indications it passes to listeners. Covered
 * are creation (with the radio state it reads), single init, waiting for a late service, refusal
 * without a client, event report dispatch, the profile semaphore, the NV configuration report and
 * the CFUN restart. Indications are injected with sim_ctl "indicate" and collected by the
 * fixture's listener, and every wait has a bound. The operating-mode function defined here records
 * what the restart thread asks for. Two tests write /data, /dev and the kernel log, so they run
 * only inside the sandbox.
 */
#include "vant_m2m_pal.h"

#include <semaphore.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <thread>

#include "vant_m2m_pal_test_util.h"

// The device adapter's operating-mode call, as the reboot thread reaches it.
std::atomic<int> g_operating_mode_calls{0};
// The last mode passed in; -1 until the first call.
std::atomic<int> g_operating_mode{-1};
// The two atomics let the test thread read what the restart thread wrote.
int vant_device_pal_set_operating_mode(int mode)
{
  g_operating_mode = mode;
  g_operating_mode_calls++;
  return 0;
}

namespace {

std::string read_file(const char *path)
{
  std::ifstream in(path, std::ios::binary);
  // The whole file is read as bytes. A missing file fails to open and so gives an empty string.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Waits until the file holds text (bounded, not a timing assertion).
bool file_holds(const char *path, const std::string &text)
{
  // Polls every 10 ms for at most 60 s.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (read_file(path).find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() > end)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

using M2mClient = M2m;

TEST_F(M2mClient, CreationSwitchesReportsOnAndSendsTheRadioState)
{
  if (!in_sandbox())
    GTEST_SKIP() << "writes /data; runs inside tests/sandbox";
  struct row {
    const char *radio_state;  // contents of the radio-state file, NULL: absent
    uint8_t sw;
  } rows[] = {{nullptr, 1}, {"5\n", 5}, {"\x3c", 12}};
  mkdir("/data/mbimd", 0755);
  mkdir("/data/mbimd/0", 0755);
  for (const row &r : rows) {
    SCOPED_TRACE(r.radio_state ? r.radio_state : "absent");
    unlink("/data/mbimd/0/radio_state");
    if (r.radio_state)
      std::ofstream("/data/mbimd/0/radio_state") << r.radio_state;
    // The first release returns 0 and a second one returns -1, because no client is left.
    ASSERT_EQ(drop_client(), 0);
    EXPECT_EQ(vant_m2m_client_ready(), nullptr);
    EXPECT_EQ(drop_client(), -1);
    // Clears the recorded requests so the checks below see only this creation's.
    sim_ctl(R"({"cmd":"reset"})");
    ASSERT_EQ(vant_m2m_pal_early_init(), 0);
    // The event report request is 20 bytes, all set to 1.
    EXPECT_EQ(last_request(QMI_VANT_M2M_SET_EVENT_REPORT_REQ_V01), std::vector<uint8_t>(20, 1));
    // The W_DISABLE request is the byte 1 followed by the expected radio state value.
    EXPECT_EQ(last_request(QMI_VANT_M2M_W_DISABLE_REQ_V01), (std::vector<uint8_t>{1, r.sw}));
  }
  // Removed so later tests find no radio state file.
  unlink("/data/mbimd/0/radio_state");
}

TEST_F(M2mClient, InitRunsOnceAndEarlyInitKeepsAReadyClient)
{
  EXPECT_EQ(vant_m2m_pal_init(), 0);
  sim_ctl(R"({"cmd":"reset"})");
  // Init again after the reset: it still returns 0, and early init must not send the creation
  // requests a second time.
  EXPECT_EQ(vant_m2m_pal_init(), 0);
  EXPECT_EQ(vant_m2m_pal_early_init(), 0);
  EXPECT_FALSE(was_sent(QMI_VANT_M2M_SET_EVENT_REPORT_REQ_V01));
  EXPECT_FALSE(was_sent(QMI_VANT_M2M_W_DISABLE_REQ_V01));
  // The repeated init is logged at error level.
  EXPECT_EQ(log_.level_of("vant m2m qmi already init.\n"), VANT_LOG_ERR);
}

TEST_F(M2mClient, ALateServiceIsWaitedForThenUsed)
{
  ASSERT_EQ(drop_client(), 0);
  // Service gone, an NV item prepared, and the service set to come back after 300 ms.
  sim_ctl(R"({"cmd":"service","service":"m2m","present":false})");
  sim_ctl(R"({"cmd":"nv_set","path":"/nv/item_files/odm/late","hex":"2A"})");
  sim_ctl(R"({"cmd":"service","service":"m2m","present":true,"after_ms":300})");
  // The first NV request creates the client; it waits for the service.
  uint8_t value = 0;
  uint32_t len = sizeof value;
  // The read waits for the service. It then gives the single stored byte and sets len to 1.
  EXPECT_EQ(vant_m2m_pal_read_nv_by_path("/nv/item_files/odm/late", &value, &len, 0), 0);
  EXPECT_EQ(len, 1u);
  EXPECT_EQ(value, 0x2A);
  EXPECT_NE(vant_m2m_client_ready(), nullptr);
}

// Operations that need an existing client answer -1 without one, and send nothing.
TEST_F(M2mClient, DirectAccessWithoutClientFails)
{
  ASSERT_EQ(drop_client(), 0);
  uint8_t byte = 1;
  int32_t v[4];
  char text[300];
  vant_m2m_sms_pdu_ack ack{};
  // Each entry pairs a name for the failure message with a call that must return -1.
  std::vector<std::pair<const char *, std::function<int()>>> calls = {
      {"w_disable", [] { return vant_m2m_pal_set_w_disable(1, 1); }},
      {"event report", [] { return vant_m2m_event_report_register(); }},
      {"nv by id", [&] { return vant_m2m_pal_read_nv_by_nvid(0, 71, text); }},
      {"nvstr by id", [&] { return vant_m2m_pal_read_nvstr_by_nvid(0, 71, text); }},
      {"nv write by id", [&] { return vant_m2m_pal_write_nv_by_nvid(1, 71, &byte, 1); }},
      {"sn", [&] { return vant_qmi_m2m_pal_get_sn(&byte, v); }},
      {"rename", [] { return vant_m2m_pal_efs_rename("/a", "/b"); }},
      {"otalog", [] { return vant_m2m_pal_otalog_rm(); }},
      {"set ue mode", [] { return vant_m2m_pal_set_ue_mode(1); }},
      {"get ue mode", [&] { return vant_m2m_pal_get_ue_mode(v); }},
      {"set report", [] { return vant_m2m_pal_set_packet_report_event(1, 2); }},
      {"get report", [&] { return vant_m2m_pal_get_packet_report_event(v, v + 1); }},
      {"set ipv6", [] { return vant_m2m_pal_set_ipv6_format({{1, 2, 3, 4}}); }},
      {"get ipv6", [&] { return vant_m2m_pal_get_ipv6_format(v, v + 1, v + 2, v + 3); }},
      {"sms ack", [&] { return vant_m2m_send_sms_pdu_ack(&ack); }},
  };
  for (auto &c : calls)
    EXPECT_EQ(c.second(), -1) << c.first;
  EXPECT_EQ(vant_m2m_client_ready(), nullptr);
  // A client is created again so the test ends with one.
  ASSERT_EQ(vant_m2m_pal_early_init(), 0);
}

TEST_F(M2mClient, EventReportPartsReachListenersInOrder)
{
  // A null callback is refused with 3.
  EXPECT_EQ(vant_m2m_pal_event_register(nullptr, 0), 3);
  // One report carrying six parts.
  sim_ctl(R"({"cmd":"indicate","service":"m2m","msg":"event_report",
              "wms":{"event":103,"transaction_id":4660,"as_id":1},"wds_profile_act_index":3,
              "status":9,"nmea_output_enable":1,"attach_status":1,"status2":4})");
  ASSERT_TRUE(m2m_events().wait(6));
  // The events arrive in this order: WMS (1), profile (0), status (2), nmea (4), attach (5), then
  // status2 (2 again). The data bytes checked below follow the same order: 3, 9, 1, 1, 4.
  EXPECT_EQ(m2m_events().events(), (std::vector<uint32_t>{1, 0, 2, 4, 5, 2}));
  std::lock_guard<std::mutex> lock(m2m_events().mu);
  const auto &items = m2m_events().items;
  vant_m2m_wms_event wms{103, 4660, 1, {0, 0, 0}};
  // The WMS data must equal the first 12 bytes of a record built from the same three values with
  // zero padding.
  EXPECT_EQ(items[0].data, std::vector<uint8_t>(reinterpret_cast<uint8_t *>(&wms),
                                                reinterpret_cast<uint8_t *>(&wms) + 12));
  std::vector<std::vector<uint8_t>> bytes = {{3}, {9}, {1}, {1}, {4}};
  for (size_t i = 1; i < items.size(); i++) {
    EXPECT_EQ(items[i].data, bytes[i - 1]) << "event " << i;
    // Each copy carries the user value 77 from the fixture's registration.
    EXPECT_EQ(items[i].user, 77);
  }
}

// The WMS part counts with any non-zero flag, the others only with a flag of exactly 1.
TEST_F(M2mClient, PresenceFlagsOfTheEventReport)
{
  vant_m2m_event_report_ind ind{};
  // Every flag is 2. The WMS part still counts, but the others must be dropped.
  ind.wms_event_valid = 2;
  ind.wms_event = 1;
  ind.attach_status_valid = 2;
  ind.nmea_output_enable_valid = 2;
  ind.status_valid = 2;
  ind.status2_valid = 2;
  sim_ctl(R"({"cmd":"indicate","service":"m2m","msg_id":6,"hex":")" + hex_of(&ind, sizeof ind) +
          R"("})");
  // A second report marks the end of the first one's events.
  sim_ctl(R"({"cmd":"indicate","service":"m2m","msg":"event_report","attach_status":0})");
  ASSERT_TRUE(m2m_events().wait(2));
  // Event 1 is the first report's WMS part, and 5 is the second report's attach status (value 0).
  // No status, nmea or attach event comes from the first report.
  EXPECT_EQ(m2m_events().events(), (std::vector<uint32_t>{1, 5}));
}

// A report of a profile posts the profile semaphore, then the event.
TEST_F(M2mClient, ProfileReportPostsTheSemaphore)
{
  sem_t *sem = vant_m2m_profile_sem();
  // Drains any earlier posts so that only this report can make the wait succeed.
  while (sem_trywait(sem) == 0) {
  }
  sim_ctl(R"({"cmd":"indicate","service":"m2m","msg":"event_report","wds_profile_act_index":5})");
  timespec deadline{};
  clock_gettime(CLOCK_REALTIME, &deadline);
  // sem_timedwait takes an absolute realtime deadline, here 60 s ahead.
  deadline.tv_sec += 60;
  EXPECT_EQ(sem_timedwait(sem, &deadline), 0);
  ASSERT_TRUE(m2m_events().wait(1));
  std::lock_guard<std::mutex> lock(m2m_events().mu);
  EXPECT_EQ(m2m_events().items[0].event, 0u);
  // The profile event's data is the profile index 5.
  EXPECT_EQ(m2m_events().items[0].data, std::vector<uint8_t>{5});
}

TEST_F(M2mClient, NvConfigurationReportPostsTheWholeRecord)
{
  // Two entries: one given as text, one as hex.
  sim_ctl(R"({"cmd":"indicate","service":"m2m","msg":"nv_cfg_report","change_type":0,
              "entries":[{"path":"/nv/item_files/odm/a","text":"SECRETNVDATA"},
                         {"path":"/nv/item_files/odm/b","hex":"0102"}]})");
  sim_ctl(R"({"cmd":"indicate","service":"m2m","msg":"nv_cfg_report","change_type":1})");
  ASSERT_TRUE(m2m_events().wait(2));
  std::lock_guard<std::mutex> lock(m2m_events().mu);
  const auto &items = m2m_events().items;
  ASSERT_EQ(items[0].event, 3u);
  // The whole record is posted, whatever the count of entries.
  ASSERT_EQ(items[0].data.size(), sizeof(vant_m2m_nv_cfg_report));
  auto *rep = reinterpret_cast<const vant_m2m_nv_cfg_report *>(items[0].data.data());
  EXPECT_EQ(rep->num_entries, 2);
  EXPECT_STREQ(rep->entries[0].path, "/nv/item_files/odm/a");
  // The length of "/nv/item_files/odm/a" is 20.
  EXPECT_EQ(rep->entries[0].path_len, 20u);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(rep->entries[0].data),
                        rep->entries[0].data_len),
            "SECRETNVDATA");
  EXPECT_EQ(rep->entries[1].data_len, 2u);
  const uint8_t *rest = reinterpret_cast<const uint8_t *>(&rep->entries[2]);
  // The eight slots after the two used ones must be zero.
  EXPECT_TRUE(std::all_of(rest, rest + 8 * sizeof(vant_m2m_nv_cfg_entry),
                          [](uint8_t b) { return b == 0; }));
  // No entries: still the whole record, all slots zero.
  auto *empty = reinterpret_cast<const vant_m2m_nv_cfg_report *>(items[1].data.data());
  ASSERT_EQ(items[1].data.size(), sizeof(vant_m2m_nv_cfg_report));
  EXPECT_EQ(empty->num_entries, 0);
  EXPECT_EQ(empty->change_type, 1);
  EXPECT_TRUE(log_.has("nv path is /nv/item_files/odm/a len is 20.\n"));
  // The log shows the path and its length, but never the entry's data.
  EXPECT_FALSE(log_.has("SECRETNVDATA"));
}

// Counts and lengths from the modem are held to the record's fields.
TEST_F(M2mClient, NvConfigurationReportIsClampedToItsFields)
{
  auto rep = std::make_unique<vant_m2m_nv_cfg_report>();
  // Counts and lengths well past the fields, and paths with no terminator.
  rep->num_entries = 200;
  for (vant_m2m_nv_cfg_entry &e : rep->entries) {
    e.path_len = 5000;
    memset(e.path, 'p', sizeof e.path);  // no NUL
    e.data_len = 100000;
  }
  sim_ctl(R"({"cmd":"indicate","service":"m2m","msg_id":47,"hex":")" +
          hex_of(rep.get(), sizeof *rep) + R"("})");
  ASSERT_TRUE(m2m_events().wait(1));
  std::lock_guard<std::mutex> lock(m2m_events().mu);
  auto *out = reinterpret_cast<const vant_m2m_nv_cfg_report *>(m2m_events().items[0].data.data());
  // The count is cut to the maximum number of entries. Each path length is cut to 127 with a NUL
  // inside the field, and each data length to the size of the data field.
  EXPECT_EQ(out->num_entries, VANT_M2M_NV_CFG_ENTRIES_MAX_V01);
  for (const vant_m2m_nv_cfg_entry &e : out->entries) {
    EXPECT_EQ(e.path_len, 127u);
    EXPECT_EQ(strnlen(e.path, sizeof e.path), 127u);
    EXPECT_EQ(e.data_len, sizeof e.data);
  }
}

TEST_F(M2mClient, CfunTextStartsTheRestart)
{
  if (!in_sandbox())
    GTEST_SKIP() << "writes /dev and the kernel log; runs inside tests/sandbox";
  // Resets the call count so only calls made by this test are counted.
  g_operating_mode_calls = 0;
  // Neither starts it; the status report after them marks that they were handled.
  sim_ctl(R"({"cmd":"indicate","service":"m2m","msg":"event_report","unsol_at":"+CFU"})");
  // The first text is shorter than the command and the second has a prefix before it.
  sim_ctl(R"({"cmd":"indicate","service":"m2m","msg":"event_report","unsol_at":"AT+CFUN=1,1"})");
  sim_ctl(R"({"cmd":"indicate","service":"m2m","msg":"event_report","status":1})");
  ASSERT_TRUE(m2m_events().wait(1));
  // By the time the status event arrives, neither text has called the operating-mode function.
  EXPECT_EQ(g_operating_mode_calls, 0);
  EXPECT_FALSE(log_.has("CFUN has been detected"));

  // The lower-case text does start the restart.
  sim_ctl(R"({"cmd":"indicate","service":"m2m","msg":"event_report","unsol_at":"+cfun=1,1"})");
  EXPECT_TRUE(file_holds("/dev/rebooterdev", "SYS-REBOOT\n"));
  EXPECT_EQ(g_operating_mode_calls, 1);
  // The restart asks for operating mode 1, exactly once.
  EXPECT_EQ(g_operating_mode, 1);
  EXPECT_TRUE(file_holds("/.sandbox/kmsg.log", "cread cfun thread ok"));
  // The only event is the earlier status report.
  EXPECT_EQ(m2m_events().events(), std::vector<uint32_t>{2});  // the text itself posts nothing
}

}  // namespace
