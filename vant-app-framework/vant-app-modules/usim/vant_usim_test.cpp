// The usim module's bookkeeping against the simulated card: what the SIM data query publishes,
// the URC decision with its record file and the low-power rule, and the indication handlers.
// Runs in the sandbox only (the record file lives under /tmp, the adapter writes the kernel log).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>

#include "qmi_test_util.h"
#include "vant_app_dm.h"
#include "vant_app_usim.h"
#include "vant_module.h"
#include "vant_act_test_util.h"
#include "vant_usim_internal.h"

namespace {

constexpr int32_t kListener = 28;

// Module threads outlive the tests: what they touch is never destroyed.
std::mutex &g_mu = *new std::mutex;
std::condition_variable &g_cv = *new std::condition_variable;
std::vector<std::vector<uint8_t>> &g_sim_data = *new std::vector<std::vector<uint8_t>>;

void on_sim_data(ind_data *ind)
{
  std::lock_guard<std::mutex> lock(g_mu);
  auto *p = static_cast<uint8_t *>(ind->data);
  g_sim_data.emplace_back(p, p + ind->size);
  g_cv.notify_all();
}

std::string record()
{
  std::ifstream in(VANT_USIM_URC_RECORD);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

int32_t cached_int(uint32_t id)
{
  int32_t v = -100;
  return vant_dm_cache_read(id, &v, sizeof v) == 4 ? v : -100;
}

class UsimModule : public ::testing::Test {
 protected:
  static void SetUpTestSuite()
  {
    struct stat st;
    if (stat("/.sandbox", &st) != 0)
      GTEST_SKIP() << "runs inside tests/sandbox only";
    // The module's tables and thread; its self-init is not raised, the tests drive the steps.
    ASSERT_EQ(0, vant_app_usim_early_init());
    ASSERT_NE(nullptr, usim_data);
    static const vant_ind_cb_row rows[] = {{VANT_USIM_MODULE_ID, E_VANT_USIM_IND_SIM_DATA, on_sim_data}};
    ASSERT_EQ(0, vant_module_create(kListener, "listener", 0x10000, nullptr, 0, rows, 1));
    ASSERT_EQ(0, vant_oem_register_ind_cb(&rows[0], kListener));
    ASSERT_EQ(0, vant_usim_pal_init());
  }
  static void TearDownTestSuite()
  {
    if (!usim_data)
      return;
    // No more card events for the module; what it has queued is served before the process ends.
    vant_usim_pal_event_unregister(vant_usim_msg_process);
    vant_act_req req;
    vant_test_run_act(VANT_USIM_MODULE_ID, USIM_ACT_COMMON_ERROR, &req);
  }
  void SetUp() override
  {
    sim_ctl(R"({"cmd":"reset"})");
    unlink(VANT_USIM_URC_RECORD);
    old_usim_app_state = -1;
    sim_absent_lpm_flag = 0;
    set_switch(1);
  }
  static void set_switch(int32_t on) { vant_dm_cache_write(USIM_DEVICE_SIMREADY_STATE_ID, &on, sizeof on); }
};

TEST_F(UsimModule, DataQueryPublishesCacheItemsAndSimData)
{
  sim_set("sim_app_state", "\"pin\"");
  {
    std::lock_guard<std::mutex> lock(g_mu);
    g_sim_data.clear();
  }
  vant_usim_simcard_data_query();
  EXPECT_EQ(2, cached_int(USIM_CACHE_CARD_STATE));
  EXPECT_EQ(0, cached_int(USIM_CACHE_ACTIVE_SLOT));
  char imsi[33] = {0};
  EXPECT_EQ(32, vant_dm_cache_read(USIM_CACHE_IMSI, imsi, 32));
  std::unique_lock<std::mutex> lock(g_mu);
  ASSERT_TRUE(g_cv.wait_for(lock, std::chrono::seconds(10), [] { return !g_sim_data.empty(); }));
  const std::vector<uint8_t> &d = g_sim_data.back();
  ASSERT_EQ(212u, d.size());
  int32_t state;
  memcpy(&state, d.data(), 4);
  EXPECT_EQ(2, state);
  EXPECT_STREQ("89001012345678901234", reinterpret_cast<const char *>(&d[4 + 16]));
  lock.unlock();

  // Ready: the identity files are read too; PLMN, IMSI, SPN and PNN sit at their offsets.
  sim_set("sim_app_state", "\"ready\"");
  vant_usim_simcard_data_query();
  EXPECT_EQ(7, cached_int(USIM_CACHE_CARD_STATE));
  EXPECT_EQ(32, vant_dm_cache_read(USIM_CACHE_IMSI, imsi, 32));
  EXPECT_STREQ("001010123456789", imsi);
  uint8_t payload[VANT_USIM_SIM_DATA_SIZE];
  vant_usim_build_sim_data(*usim_data, payload);
  EXPECT_STREQ("00101", reinterpret_cast<char *>(&payload[4]));
  EXPECT_STREQ("001010123456789", reinterpret_cast<char *>(&payload[4 + 16 + 32]));
  EXPECT_STREQ("Testnet", reinterpret_cast<char *>(&payload[4 + 16 + 32 + 32]));
  EXPECT_EQ(0, memcmp("Testnet", &payload[212 - 32], 7));

  // A slot change updates the active slot item, not the card state item.
  sim_set("sim_slots", "2");
  sim_set("sim_active_slot", "1");
  vant_usim_slot_info slot{};
  slot.slot_count = 2;
  slot.active_slot = 1;
  ind_data ind = {VANT_USIM_MODULE_ID, E_VANT_USIM_IND_SLOT_STATUS, &slot, sizeof slot};
  EXPECT_EQ(0, vant_usim_slot_change_handle(&ind));
  EXPECT_EQ(1, cached_int(USIM_CACHE_ACTIVE_SLOT));
  EXPECT_EQ(7, cached_int(USIM_CACHE_CARD_STATE));
}

TEST_F(UsimModule, UrcDecisionRecordAndLowPower)
{
  old_usim_app_state = 7;
  for (int32_t s : {0, 0, 1, 2, 7})
    vant_usim_app_state_change_urc(s);
  EXPECT_EQ("+SIM: Removed\n+SIM DROP\n+SIM: Inserted\n+SIM READY\n", record());
  EXPECT_EQ("0", sim_get("operating_mode"));  // low power while absent, back online when ready

  vant_usim_app_state_change_urc(0);
  EXPECT_EQ("1", sim_get("operating_mode"));
  EXPECT_EQ(1, sim_absent_lpm_flag.load());
  // Switch off: no URC on ready, but the old state moves and the modem goes back online.
  set_switch(0);
  unlink(VANT_USIM_URC_RECORD);
  vant_usim_app_state_change_urc(7);
  EXPECT_EQ("", record());
  EXPECT_EQ(7, old_usim_app_state);
  EXPECT_EQ("0", sim_get("operating_mode"));
  EXPECT_EQ(0, sim_absent_lpm_flag.load());
  // Unknown codes send nothing and are remembered.
  vant_usim_app_state_change_urc(9);
  EXPECT_EQ(9, old_usim_app_state);
  EXPECT_EQ("", record());
}

TEST_F(UsimModule, RecordLinesAreCutAndTheFileBounded)
{
  std::string text(60, 'u');
  ASSERT_EQ(0, vant_write_string2file(text.c_str()));
  EXPECT_EQ(std::string(49, 'u') + "\n", record());
  {
    std::ofstream big(VANT_USIM_URC_RECORD, std::ios::trunc);
    big << std::string(VANT_USIM_URC_RECORD_MAX, 'x');
  }
  ASSERT_EQ(0, vant_write_string2file("+SIM DROP"));
  EXPECT_EQ("+SIM DROP\n", record());
  struct stat st;
  ASSERT_EQ(0, stat(VANT_USIM_URC_RECORD, &st));
  EXPECT_EQ(0644u, st.st_mode & 0777);
}

TEST_F(UsimModule, HandlersRefuseWhatIsNotTheirs)
{
  ind_data no_data = {VANT_USIM_MODULE_ID, E_VANT_USIM_IND_CARD_STATUS, nullptr, 0};
  EXPECT_EQ(3, vant_usim_msg_handle(&no_data));
  int32_t app = 7;
  ind_data other = {4, E_VANT_USIM_IND_CARD_STATUS, &app, 4};
  EXPECT_EQ(3, vant_usim_msg_handle(&other));
  ind_data wrong_id = {VANT_USIM_MODULE_ID, E_VANT_USIM_IND_SLOT_STATUS, &app, 4};
  EXPECT_EQ(3, vant_usim_msg_handle(&wrong_id));
  EXPECT_EQ(3, vant_usim_slot_change_handle(nullptr));
  EXPECT_EQ(3, vant_usim_msg_process(9, nullptr, 0, 0));
}

// Sends one act without request through module 5's thread; its result (the response is freed).
int32_t run_on_thread(uint32_t act_id)
{
  vant_act_req req;
  int32_t result = vant_test_run_act(VANT_USIM_MODULE_ID, act_id, &req);
  free(req.rsp);
  return result;
}

TEST_F(UsimModule, SelfInitAndActsOnTheModuleThread)
{
  sim_set("sim_card", "\"absent\"");
  vant_app_usim_init();  // self-init on the module thread: first query, URC decision
  EXPECT_EQ(0, run_on_thread(USIM_ACT_GET_USIM_STATUS));  // queued behind it
  EXPECT_EQ(0, old_usim_app_state);
  EXPECT_EQ("", record());  // no Removed at start-up ...
  EXPECT_EQ("1", sim_get("operating_mode"));  // ... but low power all the same
  for (uint32_t slot : {1, 2, 9, 10, 11})
    EXPECT_EQ(102, run_on_thread(VANT_USIM_ID(slot))) << slot;
  EXPECT_EQ(3, run_on_thread(USIM_ACT_COMMON_ERROR));
  EXPECT_EQ(-1, run_on_thread(USIM_ACT_GET_CCID));  // no card
  EXPECT_EQ(-1, run_on_thread(USIM_ACT_GET_PINLOCK_INFO));

  // The card comes back: the adapter's event reaches the module as (5, 1).
  sim_set("sim_detect_ms", "0");  // ready at once: no "+SIM: Inserted" on the way
  sim_set("sim_card", "\"present\"");
  int32_t app = 7;
  EXPECT_EQ(0, vant_usim_msg_process(E_VANT_USIM_EVENT_CARD_STATUS_IND, &app, sizeof app, 0));
  EXPECT_EQ(0, run_on_thread(USIM_ACT_GET_SIM_TYPE));
  EXPECT_EQ(7, cached_int(USIM_CACHE_CARD_STATE));
  EXPECT_EQ("0", sim_get("operating_mode"));
  EXPECT_EQ("+SIM READY\n", record());
}

}  // namespace
