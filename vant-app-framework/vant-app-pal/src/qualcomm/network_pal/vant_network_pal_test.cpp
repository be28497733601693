// The NAS adapter over the simulated modem: requests without a client, indication decoding into
// events, registration state, operator names, register requests, scans and the conversions.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "modem_sim_state.h"
#include "qmi_test_util.h"
#include "vant_m2m_pal.h"
#include "vant_network_pal.h"

namespace {

// Collects the events the adapter's callback delivers; mu guards items, and cv wakes a waiting
// test whenever record appends one.
struct event_log {
  std::mutex mu;
  std::condition_variable cv;
  std::vector<std::pair<uint32_t, std::vector<uint8_t>>> items;

  void clear()
  {
    std::lock_guard<std::mutex> lock(mu);
    items.clear();
  }
  // True once any logged event has this id, including ones logged before the call, which is why
  // tests clear the log before the action they wait on; false after ms milliseconds.
  bool wait_for_event(uint32_t event, int ms = 5000)
  {
    std::unique_lock<std::mutex> lock(mu);
    return cv.wait_for(lock, std::chrono::milliseconds(ms), [&] {
      for (auto &i : items)
        if (i.first == event)
          return true;
      return false;
    });
  }
  std::vector<uint32_t> events()
  {
    std::lock_guard<std::mutex> lock(mu);
    std::vector<uint32_t> out;
    for (auto &i : items)
      out.push_back(i.first);
    return out;
  }
  // Copies out the payload of the first event with this id that is at least sizeof(T) long, or
  // gives a value-initialised T when there is none.
  template <typename T>
  T first(uint32_t event)
  {
    std::lock_guard<std::mutex> lock(mu);
    T rec{};
    for (auto &i : items)
      if (i.first == event && i.second.size() >= sizeof rec) {
        memcpy(&rec, i.second.data(), sizeof rec);
        break;
      }
    return rec;
  }
};

// A function-local static, so record, which is passed as a plain function pointer, and the tests
// reach the same log.
event_log &events()
{
  static event_log log;
  return log;
}

// Matches the callback signature the adapter is registered with, ignoring the last argument. The
// whole payload is copied into the log under the lock before waiters are woken.
int record(uint32_t event, void *data, int32_t len, int32_t)
{
  event_log &log = events();
  std::lock_guard<std::mutex> lock(log.mu);
  const uint8_t *p = static_cast<const uint8_t *>(data);
  log.items.push_back({event, std::vector<uint8_t>(p, p + len)});
  log.cv.notify_all();
  return 0;
}

// reg_req_flag asks for the registration part; its record is returned by value.
vant_network_reg_record query_reg()
{
  auto info = std::make_unique<vant_network_info>();
  info->reg_req_flag = 1;
  EXPECT_EQ(vant_network_pal_get_network_info(0, info.get()), 0);
  return info->reg;
}

// Runs before any client exists (the first test of the file).
TEST(NasPalWithoutClient, RequestsFailInsteadOfUsingANullHandle)
{
  // Before any client exists, scan, register, attach and a settings set all give −1, and the
  // reject-cause query gives 3.
  EXPECT_EQ(vant_network_pal_scan(0, nullptr), -1);
  vant_network_register_info reg{};
  EXPECT_EQ(vant_network_pal_register(0, &reg), -1);
  EXPECT_EQ(vant_network_pal_attach(0), -1);
  int32_t rat, emm, mm;
  EXPECT_EQ(vant_network_pal_get_emm_cause(&rat, &emm, &mm), 3);
  vant_network_settings s{};
  s.reg_valid = 1;
  EXPECT_EQ(vant_network_pal_set_network_setting(0, &s), -1);
  // The query answers from an empty record.
  vant_network_reg_record r = query_reg();
  EXPECT_STREQ(r.plmn, "00000");
  EXPECT_EQ(r.ps.lac, 0xFFFF);
  EXPECT_EQ(r.ps.state, 0);
}

class NasPal : public ::testing::Test {
 protected:
  // Initialisation and callback registration happen once per process, through the static flag.
  // Each test then resets the simulated modem, turns NSA off and empties the log.
  void SetUp() override
  {
    static bool ready = false;
    if (!ready) {
      ASSERT_EQ(vant_m2m_pal_init(), 0);
      ASSERT_EQ(vant_network_pal_init(), 0);
      ASSERT_EQ(vant_network_pal_event_register(record, 0), 0);
      ready = true;
    }
    sim_ctl(R"({"cmd":"reset"})");
    vant_network_pal_set_nsa_status(0);
    events().clear();
  }
};

TEST_F(NasPal, ServingSystemIndicationBecomesRegistrationEvents)
{
  // Each row is a serving-system indication with the PS state copy, PS and CS states and radio
  // class it must produce; the class is also the radio-interface event's code. The first row,
  // radio_if 8 with roaming indicator 0, expects 5 in all three states and class 3.
  struct {
    const char *serving;
    int32_t code, ps, cs, radio;
  } cases[] = {
      {R"({"reg_state":1,"cs_attach":1,"ps_attach":1,"radio_if":[8],"roaming_indicator":0})", 5, 5, 5, 3},
      {R"({"reg_state":1,"cs_attach":1,"ps_attach":1,"radio_if":[5],"roaming_indicator":1})", 1, 1, 1, 2},
      {R"({"reg_state":1,"cs_attach":1,"ps_attach":1,"radio_if":[4]})", 1, 1, 1, 0},
      {R"({"reg_state":1,"cs_attach":1,"ps_attach":2,"radio_if":[8]})", 1, 0, 1, 3},
      {R"({"reg_state":2,"cs_attach":1,"ps_attach":1,"radio_if":[8],"roaming_indicator":0})", 0, 0, 0, 3},
      {R"({"reg_state":1,"cs_attach":1,"ps_attach":1})", 1, 1, 1, 0},
  };
  for (const auto &c : cases) {
    events().clear();
    sim_set("serving_system", c.serving);
    ASSERT_TRUE(events().wait_for_event(VANT_NETWORK_EVENT_RADIO_IF)) << c.serving;
    // Each indication must produce exactly the ids 1, 11 and 3, in that order.
    EXPECT_EQ(events().events(), (std::vector<uint32_t>{1, 11, 3}));
    auto rec = events().first<vant_network_reg_record>(VANT_NETWORK_EVENT_REGISTRATION);
    EXPECT_EQ(rec.ps_state_copy, c.code) << c.serving;
    EXPECT_EQ(rec.ps.state, c.ps) << c.serving;
    EXPECT_EQ(rec.cs.state, c.cs) << c.serving;
    EXPECT_EQ(rec.radio_class, c.radio) << c.serving;
    EXPECT_EQ(events().first<vant_network_radio_record>(VANT_NETWORK_EVENT_RADIO_IF).radio_if_code,
              uint32_t(c.radio));
  }
}

TEST_F(NasPal, RegistrationStateRules)
{
  // Fields shared by several rows: both domains attached on radio interface 8 with service
  // capability 3.
  constexpr char kBoth[] = R"("cs_attach":1,"ps_attach":1,"radio_if":[8],"srv_capability":3)";
  struct {
    std::string serving, sys_info;
    int32_t ps, cs, copy, ps_cause, cs_cause;
  } cases[] = {
      // Registered without a roaming indicator counts as roaming.
      {std::string(R"({"reg_state":1,"srv_status":2,)") + kBoth + "}", R"({"sim_reject":1})", 5, 5, 5, 0, 0},
      {std::string(R"({"reg_state":1,"srv_status":2,"roaming_indicator":1,)") + kBoth + "}",
       R"({"sim_reject":1})", 1, 1, 1, 0, 0},
      // No SIM reject information: the CS state is the registration state, PS 0.
      {std::string(R"({"reg_state":1,"srv_status":2,)") + kBoth + "}", "{}", 0, 1, 0, 0, 0},
      {R"({"reg_state":2,"srv_status":0})", "{}", 2, 2, 2, 0, 0},
      // Denied without a cause: not registered, but the copy keeps 3.
      {R"({"reg_state":3,"srv_status":1,"radio_if":[8]})", R"({"lte_reject":{"domain":3,"cause":0}})",
       0, 0, 3, 0, 0},
      {R"({"reg_state":3,"srv_status":1,"radio_if":[8]})", R"({"lte_reject":{"domain":3,"cause":15}})",
       3, 3, 3, 15, 15},
      // CS attached only, both domains offered: PS searching.
      {R"({"reg_state":1,"srv_status":2,"srv_capability":3,"cs_attach":1,"ps_attach":2,"radio_if":[8],)"
       R"("roaming_indicator":1})",
       R"({"sim_reject":1})", 2, 1, 2, 0, 0},
      {R"({"reg_state":1,"srv_status":5,"radio_if":[8]})", R"({"sim_reject":1})", 0, 1, 0, 0, 0},
  };
  for (const auto &c : cases) {
    // sys_info is set before serving_system, so the query sees both of a row's values together.
    sim_set("sys_info", c.sys_info);
    sim_set("serving_system", c.serving);
    vant_network_reg_record r = query_reg();
    EXPECT_EQ(r.ps.state, c.ps) << c.serving << c.sys_info;
    EXPECT_EQ(r.cs.state, c.cs) << c.serving << c.sys_info;
    EXPECT_EQ(r.ps_state_copy, c.copy) << c.serving << c.sys_info;
    EXPECT_EQ(r.ps.reject_cause, c.ps_cause) << c.serving << c.sys_info;
    EXPECT_EQ(r.cs.reject_cause, c.cs_cause) << c.serving << c.sys_info;
  }
  // A failed system-information request: CS from the registration state, PS 0.
  sim_ctl(R"({"cmd":"fail","service":"nas","msg_id":"0x4D","transport":-3})");
  vant_network_reg_record r = query_reg();
  EXPECT_EQ(r.cs.state, 1);
  EXPECT_EQ(r.ps.state, 0);
}

TEST_F(NasPal, OperatorNumberNamesAndAccessTechnology)
{
  sim_set("serving_system", R"({"reg_state":1,"mcc":310,"mnc":260,"mnc_3digit":1})");
  sim_set("plmn_names", R"([{"mcc":310,"mnc":260,"long":")" + std::string(80, 'L') + R"(","short":"S"}])");
  vant_network_reg_record r = query_reg();
  EXPECT_STREQ(r.plmn, "310260");
  EXPECT_EQ(r.plmn_num, 310260);
  // The 80-byte long name comes back cut to 60 bytes, while the short name comes back whole.
  EXPECT_EQ(std::string(r.long_name), std::string(60, 'L'));  // read as 60 bytes
  EXPECT_STREQ(r.short_name, "S");

  // Without the three-digit flag the MNC takes two digits, 5 becoming 05, and no name entry
  // matches, so the names are empty.
  sim_set("serving_system", R"({"reg_state":1,"mcc":262,"mnc":5})");
  r = query_reg();
  EXPECT_STREQ(r.plmn, "26205");
  EXPECT_EQ(r.plmn_num, 26205);
  EXPECT_STREQ(r.long_name, "");

  // Access technology from the m2m service; 15 reads 13 while NSA is on; without it the system
  // information decides.
  sim_set("current_act", "15");
  EXPECT_EQ(query_reg().act, 15);
  vant_network_pal_set_nsa_status(1);
  EXPECT_EQ(query_reg().act, 13);
  // With message 11 of the m2m service failing, the access technology comes from the system
  // information, which gives 7 here.
  sim_ctl(R"({"cmd":"fail","service":"m2m","msg_id":11,"transport":-3})");
  EXPECT_EQ(query_reg().act, 7);

  // Serving system unreadable: no PLMN, LAC absent.
  sim_ctl(R"({"cmd":"fail","service":"nas","msg_id":"0x24","transport":-3})");
  r = query_reg();
  EXPECT_STREQ(r.plmn, "00000");
  EXPECT_EQ(r.plmn_num, 0);
  EXPECT_EQ(r.ps.lac, 0xFFFF);
}

TEST_F(NasPal, RegisterRequests)
{
  auto set_mode = [](uint32_t mode) {
    vant_network_settings s{};
    s.reg_valid = 1;
    s.selection_mode = mode;
    return vant_network_pal_set_network_setting(0, &s);
  };
  struct {
    uint32_t mode;
    const char *oper;
    uint32_t tech;
    // 16 little-endian bytes: action and manual flag as 32-bit words, MCC and MNC as 16-bit words,
    // RAT as a 32-bit word. Row 3 reads 2, 1, 310 (36 01), 260 (04 01), 5. Automatic mode sends
    // action 1 and zeros, a four-digit operator sends MCC and MNC 0, and tech 5 sends RAT
    // 0xFFFFFFFF.
    const char *sent;  // action, manual flag, MCC, MNC, RAT
  } cases[] = {
      {0, "00101", 2, "01000000000000000000000000000000"},
      {1, "00101", 2, "02000000010000000100010008000000"},
      {1, "310260", 1, "02000000010000003601040105000000"},
      {1, "1234", 3, "0200000001000000000000000C000000"},
      {1, "00101", 5, "020000000100000001000100FFFFFFFF"},
  };
  for (const auto &c : cases) {
    ASSERT_EQ(set_mode(c.mode), 0);
    vant_network_register_info reg{};
    reg.tech = c.tech;
    snprintf(reg.oper, sizeof reg.oper, "%s", c.oper);
    ASSERT_EQ(vant_network_pal_register(0, &reg), 0);
    uint8_t buf[16];
    ASSERT_EQ(vant_modem_sim_last_request("nas", 0x22, buf, sizeof buf), 16);
    EXPECT_EQ(vant_modem_hex_encode(buf, sizeof buf), c.sent) << c.oper;
  }
  // A null request and a selection mode of 7 both give 3.
  EXPECT_EQ(vant_network_pal_register(0, nullptr), 3);
  vant_network_register_info reg{};
  ASSERT_EQ(set_mode(7), 0);
  EXPECT_EQ(vant_network_pal_register(0, &reg), 3);
}

// What the modem refuses leaves the adapter's memory alone: attach cache, selection mode and
// band preference.
TEST_F(NasPal, RefusedRequestsChangeNothing)
{
  // The detach comes first so the cached attach state is 0 whatever earlier tests left.
  ASSERT_EQ(vant_network_pal_dettach(), 0);
  uint8_t attached = 1;
  ASSERT_EQ(vant_network_pal_get_attach_state(&attached), 0);
  ASSERT_EQ(attached, 0);
  // Message 0x23 answers result 1, error 3: the attach fails and the cache still says detached.
  sim_ctl(R"({"cmd":"fail","service":"nas","msg_id":"0x23","result":1,"error":3})");
  EXPECT_NE(vant_network_pal_attach(0), 0);
  ASSERT_EQ(vant_network_pal_get_attach_state(&attached), 0);
  EXPECT_EQ(attached, 0);

  vant_network_settings s{};
  s.reg_valid = s.band_valid = 1;
  s.selection_mode = 0;
  s.band_pref = 5;
  ASSERT_EQ(vant_network_pal_set_network_setting(0, &s), 0);
  // Message 0x33 answering an error makes the second set fail; the first set's selection mode 0
  // and band preference 5 must survive.
  sim_ctl(R"({"cmd":"fail","service":"nas","msg_id":"0x33","result":1,"error":3})");
  s.selection_mode = 1;
  s.band_pref = 9;
  EXPECT_EQ(vant_network_pal_set_network_setting(0, &s), -1);
  // Still automatic: the register request goes out without a network.
  vant_network_register_info reg{};
  reg.tech = 2;
  snprintf(reg.oper, sizeof reg.oper, "00101");
  ASSERT_EQ(vant_network_pal_register(0, &reg), 0);
  uint8_t buf[16];
  ASSERT_EQ(vant_modem_sim_last_request("nas", 0x22, buf, sizeof buf), 16);
  EXPECT_EQ(vant_modem_hex_encode(buf, sizeof buf), "01000000000000000000000000000000");
  vant_network_settings got{};
  got.band_valid = 1;
  ASSERT_EQ(vant_network_pal_get_network_setting(0, &got), 0);
  // rat_valid is unset, so no band is listed and the echo is the cached band preference, 5, not
  // the refused 9.
  EXPECT_EQ(got.band_pref_echo, 5);
}

// The hex text of an NV item of the simulated modem, by path ("" when it has none).
std::string nv_hex(const std::string &path)
{
  ctl_reply r(vant_modem_sim_control(R"({"cmd":"nv_get","path":")" + path + "\"}"));
  // The control reply's "hex" field.
  return r.str("hex");
}

void nv_set(const std::string &path, const std::string &hex)
{
  sim_ctl(R"({"cmd":"nv_set","path":")" + path + R"(","hex":")" + hex + "\"}");
}

// The LTE restriction item alone, in either form; the lock record is left as it was.
TEST_F(NasPal, LteRestrictionWriters)
{
  const std::string item = "/nv/item_files/modem/lte/rrc/efs/cell_restrict_opt_params";
  const std::string record = "/nv/item_files/odm/celllock_string";
  // The first 20 bytes as write_lte_restrict lays them out: 02 and seven zero bytes, then 5, 30
  // and 90 as little-endian 32-bit words.
  const std::string header = "0200000000000000050000001E0000005A000000";
  nv_set(record, "000000");
  EXPECT_EQ(vant_ltelock_pci_exec(1300, 100), 1);
  // 1300 is 0x514 and PCI 100 is 0x64, at offsets 20 and 24; the frequency fields stay zero.
  EXPECT_EQ(nv_hex(item), header + "14050000" "6400" "0000" "00000000" "00000000");
  EXPECT_EQ(vant_ltelock_freq_exec(39150), 1);
  // 39150 is 0x98EE, written at both 28 and 32, and the PCI fields are zeroed.
  EXPECT_EQ(nv_hex(item), header + "00000000" "0000" "0000" "EE980000" "EE980000");
  EXPECT_EQ(nv_hex(record), "000000");
  // A write the modem refuses: 0, and the item stays.
  for (bool pci : {true, false}) {
    // A write failure (m2m message 0x14, transport −3) is set before each call, and both writers
    // answer 0.
    sim_ctl(R"({"cmd":"fail","service":"m2m","msg_id":"0x14","transport":-3})");
    EXPECT_EQ(pci ? vant_ltelock_pci_exec(1, 2) : vant_ltelock_freq_exec(3), 0);
  }
  EXPECT_EQ(nv_hex(item), header + "00000000" "0000" "0000" "EE980000" "EE980000");
}

TEST_F(NasPal, ScanIndications)
{
  // after_ms 0 makes the simulated scan report at once; networks is a JSON fragment appended to
  // the scan settings, possibly empty.
  auto scan = [](const std::string &networks) {
    events().clear();
    sim_set("scan", R"({"after_ms":0)" + networks + "}");
    EXPECT_EQ(vant_network_pal_scan(0, nullptr), 0);
    EXPECT_TRUE(events().wait_for_event(VANT_NETWORK_EVENT_SCAN));
    auto rec = std::make_unique<vant_network_scan_record>();
    vant_network_pal_get_scan_result(0, rec.get());
    return rec;
  };
  auto rec = scan(R"(,"networks":[{"mcc":1,"mnc":1,"status":17,"rat":8,"desc":"A"},)"
                  R"({"mcc":310,"mnc":260,"status":2,"rat":18,"desc":")" + std::string(70, 'D') + R"("},)"
                  R"({"mcc":262,"mnc":2,"status":1,"rat":4,"desc":"C"}])");
  EXPECT_EQ(rec->state, uint32_t(VANT_SCAN_STATE_RESULTS));
  ASSERT_EQ(rec->count, 3);
  EXPECT_EQ(rec->entries[0].index, 1);
  EXPECT_EQ(rec->entries[0].state, 3u);  // forbidden wins over current
  // Status 17 with rat 8 gives state 3 and rat 5, status 2 with rat 18 gives state 1 and rat 6,
  // and rat 4 stays 4; index counts from 1.
  EXPECT_EQ(rec->entries[0].rat, 5u);
  EXPECT_EQ(rec->entries[1].state, 1u);
  EXPECT_EQ(rec->entries[1].rat, 6u);
  EXPECT_EQ(rec->entries[1].plmn_num, 31260u);  // MCC x 100 + MNC, whatever the MNC's digits
  // The 70-byte description comes back as a 60-byte short name.
  EXPECT_EQ(std::string(rec->entries[1].short_name), std::string(60, 'D'));
  EXPECT_EQ(rec->entries[2].index, 3);
  EXPECT_EQ(rec->entries[2].rat, 4u);

  // A shorter list leaves the later entries as they were.
  rec = scan(R"(,"networks":[{"mcc":1,"mnc":2,"status":2,"rat":8,"desc":"B"}])");
  ASSERT_EQ(rec->count, 1);
  EXPECT_EQ(rec->entries[0].plmn_num, 102u);
  // Entry 2 still holds 26202 from the three-network scan.
  EXPECT_EQ(rec->entries[2].plmn_num, 26202u);

  // No list at all: the scan failed.
  rec = scan("");
  EXPECT_EQ(rec->state, uint32_t(VANT_SCAN_STATE_FAILED));

  // A refused scan start.
  sim_ctl(R"({"cmd":"fail","service":"nas","msg_id":"0x85","result":1,"error":3})");
  EXPECT_EQ(vant_network_pal_scan(0, nullptr), -1);
}

TEST_F(NasPal, NeighbourCells)
{
  // The first cell on the serving EARFCN is the serving cell. The other two on EARFCN 100 and both
  // on 200 are the four neighbours, in that order.
  sim_set("cell_location",
          R"({"lte":{"earfcn":100,"cells":[{"pci":1,"rsrp":-950,"rsrq":-105},{"pci":2,"rsrp":-1009},{"pci":3}]},)"
          R"("lte_inter":[{"earfcn":200,"cells":[{"pci":4},{"pci":5}]}]})");
  auto info = std::make_unique<vant_network_info>();
  info->serving.req_flag = 1;
  vant_network_pal_get_network_info(0, info.get());
  EXPECT_EQ(info->serving.pci, 1u);
  EXPECT_EQ(info->serving.lte_rsrp, -95);
  // Values are in tenths: −950 gives −95, and −105 gives −10, truncated toward zero.
  EXPECT_EQ(info->serving.lte_rsrq, -10);
  ASSERT_EQ(info->neighbour_count, 4);
  const uint32_t pcis[] = {2, 3, 4, 5}, arfcns[] = {100, 100, 200, 200};
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(info->neighbours[i].pci, pcis[i]);
    EXPECT_EQ(info->neighbours[i].arfcn, arfcns[i]);
  }
  EXPECT_EQ(info->neighbours[0].lte_rsrp, -100);  // tenths, truncated toward zero
}

TEST(NasPalConversions, CsqBandsAndCarrierText)
{
  struct {
    uint16_t u;
    int scale, mode;
    uint8_t csq;
  } csq[] = {{113, 31, 0, 0}, {112, 31, 0, 1}, {52, 31, 0, 31}, {51, 31, 0, 31}, {125, 31, 0, 99},
             {90, 191, 1, 126}, {120, 191, 1, 0}, {20, 191, 1, 191}, {125, 191, 1, 199}, {26, 191, 1, 190},
             {115, 191, 1, 101}};
  for (const auto &c : csq)
    EXPECT_EQ(vant_network_pal_rssi_to_csq(c.u, c.scale, c.mode), c.csq) << c.u << "/" << c.mode;

  // Pairs of input and expected band code: 280 and 281 both give 50260, and 300 comes back
  // unchanged.
  const std::pair<uint32_t, int32_t> bands[] = {{80, 1},      {91, 11},    {125, 106},  {133, 1014},
                                                {134, 117},   {146, 121},  {154, 132},  {161, 166},
                                                {171, 149},   {175, 186},  {253, 505},  {256, 5020},
                                                {280, 50260}, {281, 50260}, {290, 5014}, {300, 300}};
  for (const auto &b : bands)
    EXPECT_EQ(vant_network_band_code(b.first), b.second) << b.first;
  EXPECT_EQ(vant_network_bandwidth(3), 50);
  EXPECT_EQ(vant_network_bandwidth(6), 0);
  EXPECT_EQ(vant_network_bandwidth(25), 25);

  auto info = std::make_unique<vant_network_info>();
  char text[512];
  // A zeroed info gives empty text.
  vant_network_cainfo_build(info.get(), text, sizeof text);
  EXPECT_STREQ(text, "");
  info->ca.pcc_present = 1;
  for (int i = 0; i < 8; i++)
    info->ca.pcc[i] = i + 1;
  info->ca.pcc9 = 9;
  info->ca.scc_present = 1;
  info->ca.scc_count = 10;
  for (auto &e : info->ca.scc)
    e = {{1000000, 2000000, 3000000, 4000000, 5000000, 6000000, 7000000, 8000000, 9000000}, 255, -1, -2};
  char small[100];
  vant_network_cainfo_build(info.get(), small, sizeof small);
  // The text starts with the nine PCC values, then SCC0 with 255, −1 and its first wide value.
  EXPECT_EQ(std::string(small).rfind("PCC: 1,2,3,4,5,6,7,8,9SCC0: 255,-1,1000000", 0), 0u);
  EXPECT_EQ(strlen(small), sizeof small - 1);  // cut at the buffer, never past it
}

}  // namespace
