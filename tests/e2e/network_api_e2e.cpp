// The network acts that only a front end reaches, through the test build that gives their rows a
// command record: operator selection and scans, cell and carrier-aggregation texts; and the
// start-up of the network module with a late or missing NAS service.
#include "api_daemon_ready.h"
#include "network_e2e.h"
#include "store_fault.h"

namespace e2e {
namespace {

constexpr char kScenario[] = "/tmp/network-e2e-scenario.json";
constexpr char kRegistered[] =
    R"({"reg_state":1,"cs_attach":1,"ps_attach":1,"radio_if":[8],"srv_status":2,"srv_capability":3,)"
    R"("roaming_indicator":1,"cell_id":26640385,"lac":4660,"mcc":1,"mnc":1})";
const std::string kRanges = "(0,1,2,3,4),(0,1,2)";

std::string modem_key(const std::string &key)
{
  return modem(R"({"cmd":"get","key":")" + key + "\"}");
}

// The hex text of an NV item of the simulated modem ("" when it has none).
std::string nv_hex(const std::string &path)
{
  std::string reply = modem(R"({"cmd":"nv_get","path":")" + path + "\"}");
  size_t at = reply.find("\"hex\":\"");
  if (at == std::string::npos)
    return "";
  at += 7;
  return reply.substr(at, reply.find('"', at) - at);
}

void nv_set(const std::string &path, const std::string &hex)
{
  ASSERT_NE(modem(R"({"cmd":"nv_set","path":")" + path + R"(","hex":")" + hex + "\"}").find("\"ok\":true"),
            std::string::npos);
}

constexpr char kOdm[] = "/nv/item_files/odm/";
constexpr char kLteRestrict[] = "/nv/item_files/modem/lte/rrc/efs/cell_restrict_opt_params";
constexpr char kNrPci[] = "/nv/item_files/modem/nr5g/RRC/pci_lock_info";
constexpr char kNrFreq[] = "/nv/item_files/modem/nr5g/RRC/earfcn_lock";
constexpr char kUmtsFreq[] = "/nv/item_files/wcdma/rrc/wcdma_rrc_freq_lock_item";
constexpr char kModePref[] = "/nv/item_files/modem/mmode/mode_pref";

class NetworkApiE2e : public NetworkTest {
 protected:
  void start_api(const std::string &scenario_json = "{}")
  {
    scenario(kScenario, scenario_json);
    unlink(kApiDaemonReady);
    start({{"VANT_MODEM_SCENARIO", kScenario}}, VANT_NETWORK_API_DAEMON_PATH);
    ASSERT_TRUE(wait_until([] { return exists(kApiDaemonReady); }));
    // The SIM service caches the card's state once, on its own thread after start-up; a state a
    // test sets with +TSIMSTATE must come after that, or the service overwrites it.
    ASSERT_TRUE(log_shows("Init old_usim_app_state:")) << "the SIM service did not start";
    connect();
  }
};

TEST_F(NetworkApiE2e, ScanWithWaitAndAsUrc)
{
  start_api(R"({"scan":{"after_ms":200,"networks":[{"mcc":1,"mnc":1,"status":1,"rat":8,"desc":"TestNet"},)"
            R"({"mcc":262,"mnc":2,"status":18,"rat":5,"desc":"Other"}]}})");
  // The list comes when the scan's indication does; forbidden wins over available.
  EXPECT_EQ(at_keep("AT+COPS=?"),
            ok("+COPS: (2,Test Network,TestNet,101,5),(3,Other,Other,26202,3)," + kRanges));
  // The objects carry the technology codes the list prints.
  EXPECT_EQ(at("AT+TNWSCANRES"),
            "\r\n+TNWSCANRES: 1,2,101,5,\"Test Network\",\"TestNet\"\r\n"
            "+TNWSCANRES: 2,3,26202,3,\"Other\",\"Other\"\r\n\r\nOK\r\n");

  // Mode 5 answers at once; the list follows as one URC.
  ASSERT_EQ(at("AT+TSIMSTATE=7"), "\r\nOK\r\n");
  EXPECT_EQ(at_keep("AT+COPS=5"), "\r\nOK\r\n");
  ASSERT_TRUE(urcs_until("("));
  EXPECT_EQ(urcs_, (std::vector<std::string>{"(2,Test Network,TestNet,101,5),(3,Other,Other,26202,3)," +
                                             kRanges}));

  // Long names are read as 60 bytes, and the list keeps only whole entries that fit with the
  // ranges in 256 bytes.
  std::string desc(100, 'N');
  std::string nets;
  for (int i = 0; i < 5; i++)
    nets += std::string(i ? "," : "") + R"({"mcc":1,"mnc":)" + std::to_string(10 + i) +
            R"(,"status":2,"rat":8,"desc":")" + desc + "\"}";
  modem_set("scan", R"({"after_ms":0,"networks":[)" + nets + "]}");
  urcs_.clear();
  EXPECT_EQ(at_keep("AT+COPS=5"), "\r\nOK\r\n");
  ASSERT_TRUE(urcs_until("("));
  std::string name(60, 'N');
  std::string entry = "(1," + name + "," + name + ",110,5),";
  EXPECT_EQ(urcs_.back(), entry + kRanges);
}

TEST_F(NetworkApiE2e, OperatorSelectionModes)
{
  start_api();
  // No operator selection before the SIM card is ready (the SIM service may have cached a ready
  // card already: state 1 stands for one that is not).
  ASSERT_EQ(at("AT+TSIMSTATE=1"), "\r\nOK\r\n");
  EXPECT_EQ(at("AT+COPS=0"), "\r\nERROR\r\n");
  ASSERT_EQ(at("AT+TSIMSTATE=7"), "\r\nOK\r\n");
  EXPECT_EQ(at("AT+COPS=0"), "\r\nOK\r\n");
  EXPECT_NE(modem_key("sys_sel_pref").find("\"net_sel\":0"), std::string::npos);
  // An unknown mode is refused, not reported as done.
  EXPECT_EQ(at("AT+COPS=6"), "\r\nERROR\r\n");
  EXPECT_EQ(at("AT+COPS=3,3"), "\r\nERROR\r\n");
  EXPECT_EQ(at("AT+COPS=3,2"), "\r\nOK\r\n");

  // Manual selection waits on the network thread for the registration; meanwhile the AT engine
  // and the other modules answer. The wait has begun once the manual register request (MCC 001,
  // MNC 01, LTE) reached the modem. Only the registration below can end it: nothing has attached
  // or detached yet, so no indication of an earlier registration can still be on its way.
  modem_set("serving_system", R"({"reg_state":2,"radio_if":[8],"srv_status":0})");
  uint32_t value = next_value_++;
  ASSERT_EQ(client_->send_command("AT+COPS=1,2,\"00101\",7", value), 0);
  ASSERT_TRUE(wait_until([] {
    return modem(R"({"cmd":"last_request","service":"nas","msg_id":"0x22"})")
               .find("\"02000000010000000100010008000000\"") != std::string::npos;
  }));
  EXPECT_NE(modem_key("sys_sel_pref").find("\"net_sel\":1"), std::string::npos);
  vant_client other;
  connect_and_check(other);
  expect_answer(other, "AT+CGMI", next_value_++, "\r\nKorelis Wireless S.a.r.l.\r\n\r\nOK\r\n");
  vant_client_frame f;
  while (client_->recv_frame(&f, 0) == 1)  // the SIM service may announce the card meanwhile
    EXPECT_EQ(f.type, VANT_FRAME_URC) << "answered before the registration";
  modem_set("serving_system", kRegistered);
  ASSERT_EQ(client_->wait_result(value, &f, kLimitMs), 1);
  EXPECT_EQ(vant_client_frame_text(f), "\r\nOK\r\n");

  // Deregister detaches; the next automatic selection attaches again first.
  EXPECT_EQ(at("AT+COPS=2"), "\r\nOK\r\n");
  EXPECT_NE(modem_key("serving_system").find("\"ps_attach\":2"), std::string::npos);
  EXPECT_EQ(at("AT+CGATT?"), ok("+CGATT: 0"));
  EXPECT_EQ(at("AT+COPS=0"), "\r\nOK\r\n");
  EXPECT_NE(modem_key("serving_system").find("\"ps_attach\":1"), std::string::npos);
  EXPECT_EQ(at("AT+CGATT?"), ok("+CGATT: 1"));
  EXPECT_NE(modem_key("sys_sel_pref").find("\"net_sel\":0"), std::string::npos);
}

// Manual, then automatic: a registration that never comes ends the wait after its 30 seconds and
// the selection falls back to automatic.
TEST_F(NetworkApiE2e, ManualThenAutomaticFallsBack)
{
  start_api(R"({"serving_system":{"reg_state":2,"radio_if":[8],"srv_status":0}})");
  ASSERT_EQ(at("AT+TSIMSTATE=7"), "\r\nOK\r\n");
  modem_set("serving_system", R"({"reg_state":2,"radio_if":[8],"srv_status":0,"cell_id":1})");
  EXPECT_EQ(at_keep("AT+COPS=4,2,\"00101\",7", nullptr, 90000), "\r\nOK\r\n");
  EXPECT_NE(modem_key("sys_sel_pref").find("\"net_sel\":0"), std::string::npos);
  std::string sent = modem(R"({"cmd":"last_request","service":"nas","msg_id":"0x22"})");
  EXPECT_NE(sent.find("\"02000000010000000100010008000000\""), std::string::npos) << sent;
}

// +COPS= is one setting: its format is stored only with the selection in effect, and a selection
// the store cannot keep the format of never reaches the modem.
TEST_F(NetworkApiE2e, OperatorSelectionAndFormatAreOneSetting)
{
  start_api();
  ASSERT_EQ(at("AT+TSIMSTATE=7"), "\r\nOK\r\n");
  ASSERT_EQ(at("AT+COPS=3,1"), "\r\nOK\r\n");
  const std::string query = at("AT+COPS?");
  ASSERT_EQ(query.substr(0, 13), "\r\n+COPS: 0,1,") << query;
  const auto stored = [] {
    return store_rows(kStorePrimary, "NETWORK", "key='MODE_PREF'") + "|" +
           store_rows(kStoreBackup, "NETWORK", "key='MODE_PREF'");
  };
  const std::string format_one = stored();
  ASSERT_EQ(format_one, "MODE_PREF=01000000\n|MODE_PREF=01000000\n");

  // The modem refuses the selection: nothing of the command is stored or shown, now or after a
  // restart.
  ASSERT_NE(modem(R"({"cmd":"fail","service":"nas","msg_id":"0x33","result":1,"error":3})"), "");
  EXPECT_EQ(at("AT+COPS=0,2"), "\r\nERROR\r\n");
  EXPECT_EQ(at("AT+COPS?"), query);
  EXPECT_EQ(stored(), format_one);
  stop(SIGTERM);
  start_api();
  ASSERT_EQ(at("AT+TSIMSTATE=7"), "\r\nOK\r\n");
  EXPECT_EQ(at("AT+COPS?"), query) << "after a restart";

  // The store refuses the format: a manual selection answers at once and leaves the modem on
  // automatic selection; no registration is asked for.
  modem_set("serving_system", R"({"reg_state":2,"radio_if":[8],"srv_status":0})");
  refuse_item("NETWORK", "MODE_PREF");
  EXPECT_EQ(at("AT+COPS=1,2,\"00101\",7"), "\r\nERROR\r\n");
  EXPECT_NE(modem_key("sys_sel_pref").find("\"net_sel\":0"), std::string::npos);
  EXPECT_EQ(modem(R"({"cmd":"last_request","service":"nas","msg_id":"0x22"})").find("\"hex\""),
            std::string::npos) << "a registration was asked for";
  EXPECT_EQ(stored(), format_one);
  accept_all_items();
  modem_set("serving_system", kRegistered);

  // Taken, as always: the format given, and 0 for a selection without one.
  EXPECT_EQ(at("AT+COPS=0,2"), "\r\nOK\r\n");
  EXPECT_EQ(at("AT+COPS?").substr(0, 13), "\r\n+COPS: 0,2,");
  EXPECT_EQ(stored(), "MODE_PREF=02000000\n|MODE_PREF=02000000\n");
  EXPECT_EQ(at("AT+COPS=0"), "\r\nOK\r\n");
  EXPECT_EQ(stored(), "MODE_PREF=00000000\n|MODE_PREF=00000000\n");
  // A format out of range changes nothing, the selection neither.
  EXPECT_EQ(at("AT+COPS=1,3,\"00101\",7"), "\r\nERROR\r\n");
  EXPECT_NE(modem_key("sys_sel_pref").find("\"net_sel\":0"), std::string::npos);
  EXPECT_EQ(stored(), "MODE_PREF=00000000\n|MODE_PREF=00000000\n");
}

// Each answer, then what the modem's system-selection preference holds afterwards.
TEST_F(NetworkApiE2e, RatPreferencesThroughTheAdaptationTable)
{
  start_api();
  // Valid parameters, but no ready SIM: nothing reaches the modem.
  ASSERT_EQ(at("AT+TSIMSTATE=1"), "\r\nOK\r\n");
  EXPECT_EQ(at("AT+GTRAT=3"), "\r\nERROR\r\n");
  EXPECT_NE(modem_key("sys_sel_pref").find("\"mode_pref\":124"), std::string::npos);
  ASSERT_EQ(at("AT+TSIMSTATE=7"), "\r\nOK\r\n");

  struct {
    const char *cmd;
    bool ok;
    const char *pref;  // members of sys_sel_pref after the command
    const char *read;  // +GTRAT? afterwards
  } cases[] = {
      {"AT+GTRAT=3", true, "\"mode_pref\":16,\"acq_order\":[8,5]", "+GTRAT: 3"},
      {"AT+GTACT=3", false, "\"mode_pref\":16,", "+GTRAT: 3"},
      {"AT+GTRAT=1", false, "\"mode_pref\":16,", "+GTRAT: 3"},
      {"AT+GTRAT=5", false, "\"mode_pref\":16,", "+GTRAT: 3"},
      {"AT+GTACT=2", true, "\"mode_pref\":16,", "+GTRAT: 3"},
      {"AT+GTRAT=4", true, "\"mode_pref\":24,\"acq_order\":[8,5]", "+GTRAT: 4,3,2"},
      {"AT+GTACT=4,3,3", false, "\"mode_pref\":24,\"acq_order\":[8,5]", "+GTRAT: 4,3,2"},
      // A primary without a secondary: the other of UMTS and LTE.
      {"AT+GTACT=4,2", true, "\"mode_pref\":24,\"acq_order\":[5,8]", "+GTRAT: 4,2,3"},
      // No order flag for UMTS only: the given order is not sent.
      // Its mask (0x28) has no reverse mapping: the stored preference and the modem's order.
      {"AT+GTRAT=2,3,2", true, "\"mode_pref\":40,\"acq_order\":[5,8]", "+GTRAT: 2,2,3"},
      // Automatic: the full mask, decoded back through the stored preference.
      {"AT+GTRAT=10", true, "\"mode_pref\":124,\"acq_order\":[0,8]", "+GTRAT: 10"},
      {"AT+GTRAT=16", true, "\"mode_pref\":0,\"acq_order\":[0,5]", "+GTRAT: 16"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(at(c.cmd), c.ok ? "\r\nOK\r\n" : "\r\nERROR\r\n") << c.cmd;
    std::string pref = modem_key("sys_sel_pref");
    EXPECT_NE(pref.find(c.pref), std::string::npos) << c.cmd << " -> " << pref;
    EXPECT_EQ(at("AT+GTRAT?"), ok(c.read)) << c.cmd;
  }
}

TEST_F(NetworkApiE2e, BandListsIntoMasksAndBack)
{
  start_api();
  ASSERT_EQ(at("AT+TSIMSTATE=7"), "\r\nOK\r\n");
  struct {
    const char *cmd;
    const char *pref[2];
    const char *read;
  } cases[] = {
      // LTE codes only: an empty GSM/WCDMA preference goes with the LTE mask (bands 2, 12, 41).
      {"AT+GTACT=2,,,102,1012,141",
       {"\"mode_pref\":16,\"acq_order\":[8,5]", "\"band_pref\":0,\"lte_band_pref\":[1099511629826,0,0,0]"},
       "+GTACT: 2,102,1012,141"},
      // GSM/WCDMA codes only, with UMTS and LTE: both technologies' bands are listed back.
      {"AT+GTACT=4,3,2,1,8,19,7,50",
       {"\"mode_pref\":24,\"acq_order\":[8,5]", "\"band_pref\":577023702261039104,\"lte_band_pref\":[0,0,0,0]"},
       "+GTACT: 4,3,2,1,8,19"},
      // Nothing of the preferred technology: the list is empty.
      {"AT+GTACT=2,,,1", {"\"mode_pref\":16,", "\"band_pref\":4194304,"}, "+GTACT: 2"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(at(c.cmd), "\r\nOK\r\n") << c.cmd;
    std::string pref = modem_key("sys_sel_pref");
    for (const char *member : c.pref)
      EXPECT_NE(pref.find(member), std::string::npos) << c.cmd << " -> " << pref;
    EXPECT_EQ(at("AT+GTACT?"), ok(c.read)) << c.cmd;
  }
}

TEST_F(NetworkApiE2e, AttachUeModeAndSelectionMode)
{
  start_api();
  ASSERT_EQ(at("AT+TSIMSTATE=7"), "\r\nOK\r\n");
  // After a detach the cache holds 0 even while the modem reports the PS domain attached.
  EXPECT_EQ(at("AT+CGATT=0"), "\r\nOK\r\n");
  EXPECT_NE(modem_key("serving_system").find("\"ps_attach\":2"), std::string::npos);
  modem_set("serving_system", kRegistered);
  EXPECT_EQ(at("AT+CREG?"), ok("+CREG: 0,1"));
  EXPECT_EQ(at("AT+CGATT?"), ok("+CGATT: 0"));
  EXPECT_EQ(at("AT+CGATT=2"), "\r\nERROR\r\n");
  EXPECT_EQ(at("AT+CGATT=-1"), "\r\nERROR\r\n");
  // An attach the modem refuses fails and leaves the state as it was.
  ASSERT_NE(modem(R"({"cmd":"fail","service":"nas","msg_id":"0x23","result":1,"error":3})"), "");
  EXPECT_EQ(at("AT+CGATT=1"), "\r\nERROR\r\n");
  EXPECT_EQ(at("AT+CGATT?"), ok("+CGATT: 0"));
  EXPECT_EQ(at("AT+CGATT=1"), "\r\nOK\r\n");
  EXPECT_EQ(at("AT+CGATT?"), ok("+CGATT: 1"));

  EXPECT_EQ(at("AT+CEMODE=2"), "\r\nOK\r\n");
  EXPECT_NE(modem_key("ue_mode").find("\"value\":2"), std::string::npos);
  EXPECT_EQ(at("AT+CEMODE?"), ok("+CEMODE: 2"));
  EXPECT_EQ(at("AT+CEMODE=4"), "\r\nERROR\r\n");
  // A read the modem fails answers 0.
  ASSERT_NE(modem(R"({"cmd":"fail","service":"m2m","msg_id":"0x0A","transport":-3})"), "");
  EXPECT_EQ(at("AT+CEMODE?"), ok("+CEMODE: 0"));

  // The selection mode: 2 once deregistered.
  EXPECT_EQ(at("AT+COPS=0"), "\r\nOK\r\n");
  EXPECT_EQ(at("AT+COPS?").substr(0, 11), "\r\n+COPS: 0,");
  EXPECT_EQ(at("AT+COPS=2"), "\r\nOK\r\n");
  EXPECT_EQ(at("AT+COPS?").substr(0, 10), "\r\n+COPS: 2");
}

// Acts no AT command of the daemon names, through the test build's commands.
TEST_F(NetworkApiE2e, NrConfigurationBasicMessageAndSelectionSettings)
{
  start_api();
  ASSERT_EQ(at("AT+TSIMSTATE=7"), "\r\nOK\r\n");
  // No NR configuration on this modem: a set always fails, a get answers zeros.
  EXPECT_EQ(at("AT+TNRCFG=1,2"), "\r\nERROR\r\n");
  EXPECT_EQ(at("AT+TNRCFG?"), ok("+TNRCFG: 0,0"));
  EXPECT_EQ(at("AT+TNWBASIC"), ok("+TNWBASIC: 0,\"\",\"\""));

  // Selection mode and band preference 0 (every band the device supports).
  EXPECT_EQ(at("AT+TNWSEL=1,0"), "\r\nOK\r\n");
  std::string pref = modem_key("sys_sel_pref");
  EXPECT_NE(pref.find("\"net_sel\":1"), std::string::npos) << pref;
  EXPECT_NE(pref.find("\"band_pref\":"), std::string::npos) << pref;
  EXPECT_EQ(at("AT+TNWSEL=2"), "\r\nERROR\r\n");
  EXPECT_EQ(at("AT+TNWSEL=0,50513"), "\r\nERROR\r\n");
  EXPECT_NE(modem_key("sys_sel_pref").find("\"net_sel\":1"), std::string::npos);
  // A set the modem refuses fails; the selection mode stays.
  ASSERT_NE(modem(R"({"cmd":"fail","service":"nas","msg_id":"0x33","result":1,"error":3})"), "");
  EXPECT_EQ(at("AT+TNWSEL=0"), "\r\nERROR\r\n");
  EXPECT_NE(modem_key("sys_sel_pref").find("\"net_sel\":1"), std::string::npos);

  // A get whose request fails still answers in full: the stored RAT, locks off.
  ASSERT_EQ(at("AT+GTRAT=3"), "\r\nOK\r\n");
  ASSERT_NE(modem(R"({"cmd":"fail","service":"nas","msg_id":"0x34","transport":-3})"), "");
  EXPECT_EQ(at("AT+GTACT?"), ok("+GTACT: 2"));
}

TEST_F(NetworkApiE2e, PlmnLockItemsAndQuery)
{
  start_api();
  ASSERT_EQ(at("AT+TSIMSTATE=7"), "\r\nOK\r\n");
  const std::string rest(2 * 3 * 127, '0');
  struct {
    const char *cmd;
    std::string item;
    const char *read;
  } cases[] = {
      {"AT+GTPLMNLOCK=1,\"00101\"", "0100000000F110" + rest, "+GTPLMNLOCK: 1,\"00101\""},
      {"AT+GTPLMNLOCK=1,\"123456\"", "01000000216354" + rest, "+GTPLMNLOCK: 1,\"123456\""},
      {"AT+GTPLMNLOCK=0", std::string(2 * 388, '0'), "+GTPLMNLOCK: 0,\"\""},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(at(c.cmd), "\r\nOK\r\n") << c.cmd;
    EXPECT_EQ(nv_hex(std::string(kOdm) + "plmnlock_string"), c.item) << c.cmd;
    EXPECT_EQ(at("AT+GTPLMNLOCK?"), ok(c.read)) << c.cmd;
  }
  // Refused before anything is written.
  nv_set(std::string(kOdm) + "plmnlock_string", "01000000216354");
  for (const char *cmd : {"AT+GTPLMNLOCK=1,\"0010\"", "AT+GTPLMNLOCK=1,\"1234567\"",
                          "AT+GTPLMNLOCK=1,\"00a01\"", "AT+GTPLMNLOCK=1"})
    EXPECT_EQ(at(cmd), "\r\nERROR\r\n") << cmd;
  EXPECT_EQ(nv_hex(std::string(kOdm) + "plmnlock_string"), "01000000216354");
  // A count beyond the item's 128 entries is read as 128.
  nv_set(std::string(kOdm) + "plmnlock_string", "FF000000" + std::string(2 * 3 * 127, '0') + "216354");
  EXPECT_EQ(at("AT+GTPLMNLOCK?"), ok("+GTPLMNLOCK: 1,\"123456\""));
  // A write the modem refuses fails the set.
  ASSERT_NE(modem(R"({"cmd":"fail","service":"m2m","msg_id":"0x14","transport":-3})"), "");
  EXPECT_EQ(at("AT+GTPLMNLOCK=0"), "\r\nERROR\r\n");
}

TEST_F(NetworkApiE2e, CellLockItemsAndQuery)
{
  start_api();
  ASSERT_EQ(at("AT+TSIMSTATE=7"), "\r\nOK\r\n");
  const std::string lte = std::string(kOdm) + "celllock_string", nr = std::string(kOdm) + "5g_celllock_string",
                    umts = std::string(kOdm) + "umts_celllock_string";
  const std::string header = "0200000000000000050000001E0000005A000000";
  struct {
    const char *cmd;
    std::vector<std::pair<std::string, std::string>> items;
    const char *mode_pref;  // hex of the modem's mode preference item
    const char *read;
  } cases[] = {
      {"AT+GTCELLLOCK=1,0,0,1300,100",
       {{lte, "010000"}, {kLteRestrict, header + "14050000" "6400" "0000" "00000000" "00000000"}},
       "10000000", "+GTCELLLOCK: 1,0,0,1300,100"},
      {"AT+GTCELLLOCK=1,0,1,1300",
       {{lte, "010100"}, {kLteRestrict, header + "00000000" "0000" "0000" "14050000" "14050000"}},
       "10000000", "+GTCELLLOCK: 1,0,1,1300,-1"},
      // 578 and 5078 name band 78 alike; the query gives the table's code.
      {"AT+GTCELLLOCK=1,1,0,627264,1007,1,578", {{nr, "010001"}, {kNrPci, "EF030000" "40920900" "0100" "4D00"}},
       "40000000", "+GTCELLLOCK: 1,1,0,627264,1007,1,5078"},
      {"AT+GTCELLLOCK=1,1,1,627264,0,0", {{nr, "010101"}, {kNrFreq, "40920900" "00000000"}}, "40000000",
       "+GTCELLLOCK: 1,1,1,627264,-1,0,-1"},
      {"AT+GTCELLLOCK=0", {{lte, "000000"}, {nr, "000000"}, {umts, "000000"}}, "40000000", "+GTCELLLOCK: 0"},
      {"AT+GTCELLLOCK=1,2,1,10700", {{umts, "010102"}, {kUmtsFreq, "CC29"}}, "08000000",
       "+GTCELLLOCK: 1,2,1,10700,-1"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(at(c.cmd), "\r\nOK\r\n") << c.cmd;
    for (const auto &item : c.items)
      EXPECT_EQ(nv_hex(item.first), item.second) << c.cmd << " " << item.first;
    nv_set(kModePref, c.mode_pref);
    EXPECT_EQ(at("AT+GTCELLLOCK?"), ok(c.read)) << c.cmd;
  }

  // Refused before anything is written.
  nv_set(lte, "000000");
  for (const char *cmd : {"AT+GTCELLLOCK=1,0,0,1300,504", "AT+GTCELLLOCK=1,1,0,627264,1008,1,5078",
                          "AT+GTCELLLOCK=1,2,0,10700", "AT+GTCELLLOCK=1,0", "AT+GTCELLLOCK=2",
                          "AT+GTCELLLOCK=1,3,1,1300", "AT+GTCELLLOCK=1,0,2,1300", "AT+GTCELLLOCK=1,0,0,1300",
                          "AT+GTCELLLOCK=1,1,0,627264,100,1,5004", "AT+GTCELLLOCK=1,1,1,627264,0,2"})
    EXPECT_EQ(at(cmd), "\r\nERROR\r\n") << cmd;
  EXPECT_EQ(nv_hex(lte), "000000");
  EXPECT_EQ(nv_hex(kLteRestrict), header + "00000000" "0000" "0000" "14050000" "14050000");

  // Enable alone restores the modem's last lock: here an LTE PCI lock.
  nv_set(std::string(kOdm) + "last_rat_string", "00");
  nv_set(std::string(kOdm) + "last_celllock_pci_string", "140500006400");
  EXPECT_EQ(at("AT+GTCELLLOCK=1"), "\r\nOK\r\n");
  EXPECT_EQ(nv_hex(lte), "010000");
  EXPECT_EQ(nv_hex(kLteRestrict), header + "14050000" "6400" "0000" "00000000" "00000000");

  // A refused NV write fails the set; what was written before stays.
  ASSERT_NE(modem(R"({"cmd":"fail","service":"m2m","msg_id":"0x14","transport":-3})"), "");
  EXPECT_EQ(at("AT+GTCELLLOCK=1,2,1,10712"), "\r\nERROR\r\n");
  EXPECT_EQ(nv_hex(kUmtsFreq), "CC29");
}

TEST_F(NetworkApiE2e, CellAndCarrierTexts)
{
  std::string cells = R"({"pci":101,"rsrp":-950,"rsrq":-105,"srxlev":30})";
  for (int pci = 1; pci <= 11; pci++)
    cells += R"(,{"pci":)" + std::to_string(pci) + R"(,"rsrp":-1000,"rsrq":-120,"srxlev":20})";
  start_api(R"({"cell_location":{"lte":{"tac":4660,"cell_id":26640385,"earfcn":1300,"cells":[)" + cells +
            R"(]},"lte_inter":[{"earfcn":3000,"cells":[{"pci":7,"rsrp":-1100,"rsrq":-150}]}]},)"
            R"("rf_band":{"active_band":122,"bandwidth":5},)"
            R"("ca":{"pcc":[1,2,3,4,5,6,7,8,9],"scc":[[11,12,13,14,15,16,17,18,19,3,20,21],)"
            R"([31,32,33,34,35,36,37,38,39,4,40,41]]}})");
  // Serving cell, then at most ten neighbours; the inter-frequency cell is the eleventh and dropped.
  std::string want = "\r\nLTE/eMTC/NB-IoT service cell: \r\n1,4,1,01,1234,1968001,514,101,103,100,60,-58,-58,66"
                     "\r\nLTE/eMTC/NB-IoT neighbor cell:";
  for (const char *pci : {"1", "2", "3", "4", "5", "6", "7", "8", "9", "A"})
    want += std::string("\r\n2,4,,,,,514,") + pci + ",,,-63,-63,62";
  EXPECT_EQ(at("AT+GTCCINFO?"), ok("+GTCCINFO: " + want));
  EXPECT_EQ(at("AT+GTCAINFO?"), ok("+GTCAINFO: PCC: 1,2,3,4,5,6,7,8,9"
                                   "SCC0: 3,20,11,12,13,18,19,14,16,15,17,21\r\n"
                                   "SCC1: 4,40,31,32,33,38,39,34,36,35,37,41\r\n"));

  // The list act answers from the record the last network-information query (+CREG?) kept.
  ASSERT_EQ(at("AT+CREG?"), ok("+CREG: 0,1"));
  EXPECT_EQ(at("AT+TNWLIST"), ok("+TNWLIST: \"LTE-CELL\",4660,0,103,1300,\"26640385\""));

  // An NR serving cell: all three bytes of its TAC.
  modem_set("cell_location", R"({"nr5g":{"tac":1193046,"cell_id":4660,"arfcn":627264,"pci":33,)"
                             R"("rsrp":-900,"rsrq":-110,"snr":150}})");
  modem_set("rf_band", R"({"active_band":275,"bandwidth":9})");
  EXPECT_EQ(at("AT+GTCCINFO?"),
            ok("+GTCCINFO: \r\nNR service cell: \r\n1,9,1,01,123456,1234,99240,33,5084,20,46,34,34,0"));
}

TEST_F(NetworkApiE2e, LateNasServiceIsFound)
{
  start_api(R"({"services":{"nas":{"after_ms":2500}}})");
  EXPECT_EQ(at("AT+CSQ"), ok("+CSQ: 24,99"));
  // The kernel log is written through a FIFO whose reader may lag behind.
  EXPECT_TRUE(wait_until([this] { return kmsg().find("vant:network qmi inited OK") != std::string::npos; }));
}

TEST_F(NetworkApiE2e, MissingNasServiceLeavesEmptyRecords)
{
  start_api(R"({"services":{"nas":{"present":false}}})");
  // Ten attempts, each waiting for the service, before the module gives up.
  ASSERT_TRUE(wait_until([this] { return kmsg().find("vant:network qmi inited ERROR") != std::string::npos; },
                         120000));
  EXPECT_EQ(at("AT+CSQ"), ok("+CSQ: 99,99"));
  EXPECT_EQ(at("AT+CREG?"), ok("+CREG: 0,0"));
  EXPECT_EQ(at("AT+CGREG=2"), "\r\nOK\r\n");
  EXPECT_EQ(at("AT+CGREG?"), ok("+CGREG: 2,0"));
}

}  // namespace
}  // namespace e2e
