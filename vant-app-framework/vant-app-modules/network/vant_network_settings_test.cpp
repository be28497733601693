// The set-settings act against the simulated modem when a lock item cannot be written: the act
// fails whole, with the modem's preference, its lock items and the store as they were.
// Runs in the sandbox only (the data manager keeps its items under /data).
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "qmi_test_util.h"
#include "vant_act_call_test_util.h"
#include "vant_app_network.h"
#include "vant_m2m_pal.h"
#include "vant_network_internal.h"

namespace {

using act_test::act_call;
using act_test::num;

constexpr char kOdm[] = "/nv/item_files/odm/";
const std::string kPlmnZero(2 * 388, '0');

std::string nv_hex(const std::string &path)
{
  ctl_reply r(vant_modem_sim_control(R"({"cmd":"nv_get","path":")" + path + "\"}"));
  return r.str("hex");
}

void nv_set(const std::string &path, const std::string &hex)
{
  sim_ctl(R"({"cmd":"nv_set","path":")" + path + R"(","hex":")" + hex + "\"}");
}

// The next NV write by path fails at the modem.
void fail_next_nv_write()
{
  sim_ctl(R"({"cmd":"fail","service":"m2m","msg_id":"0x14","transport":-3})");
}

int32_t stored_rat()
{
  int32_t v = -1;
  return vant_dm_read(&g_network.dm, NETWORK_DATA_RAT_PREF_ID, &v, sizeof v) > 0 ? v : -1;
}

class NetworkSettingsAct : public ::testing::Test {
 protected:
  static void SetUpTestSuite()
  {
    if (access("/.sandbox", F_OK) != 0)
      GTEST_SKIP() << "runs inside tests/sandbox only";
    // Tables, data manager and thread of the module; the adapters directly.
    ASSERT_EQ(vant_app_network_early_init(), 0);
    ASSERT_EQ(vant_m2m_pal_init(), 0);
    ASSERT_EQ(vant_network_pal_init(), 0);
  }
  void SetUp() override
  {
    sim_ctl(R"({"cmd":"reset"})");
    int32_t ready = VANT_SIM_CARD_READY, rat = 0;
    ASSERT_EQ(vant_dm_cache_write(VANT_SIM_CARD_STATE_ITEM_ID, &ready, sizeof ready), 4);
    ASSERT_EQ(vant_dm_write(&g_network.dm, NETWORK_DATA_RAT_PREF_ID, &rat, sizeof rat), 0);
  }
};

// An NR frequency lock with a RAT preference (six elements, as the lock's count wants): when the
// lock fails, the preference the modem took goes back and nothing is stored.
TEST_F(NetworkSettingsAct, ALockThatFailsLeavesThePreferenceAndTheStore)
{
  act_call first(vant_network_set_network_settings, {num(E_NW_RAT_PREF, 1)});
  ASSERT_EQ(first.result, 0);
  const std::string before = sim_get("sys_sel_pref");
  fail_next_nv_write();
  act_call set(vant_network_set_network_settings,
               {num(E_NW_RAT_PREF, 2), num(E_NW_CELL_LOCK_ENABLE, 1), num(E_NW_LOCK_RAT, 1),
                num(E_NW_LOCK_TYPE, 1), num(E_NW_FREQ, 627264), num(E_NW_LOCK_SCS, 0)});
  EXPECT_EQ(set.result, 3);
  EXPECT_EQ(sim_get("sys_sel_pref"), before);
  EXPECT_EQ(stored_rat(), 1);
  EXPECT_EQ(nv_hex(std::string(kOdm) + "5g_celllock_string"), "");

  // A preference the modem refuses is not stored.
  sim_ctl(R"({"cmd":"fail","service":"nas","msg_id":"0x33","result":1,"error":3})");
  act_call refused(vant_network_set_network_settings, {num(E_NW_RAT_PREF, 2)});
  EXPECT_EQ(refused.result, 3);
  EXPECT_EQ(stored_rat(), 1);
}

// A cell lock that fails keeps the PLMN lock of the same request (here its clearing) from the
// modem too.
TEST_F(NetworkSettingsAct, PlmnLockStaysWhenTheCellLockFails)
{
  const std::string plmn = std::string(kOdm) + "plmnlock_string";
  nv_set(plmn, "01000000216354");
  fail_next_nv_write();
  act_call set(vant_network_set_network_settings,
               {num(E_NW_CELL_LOCK_ENABLE, 1), num(E_NW_LOCK_RAT, 1), num(E_NW_LOCK_TYPE, 1),
                num(E_NW_FREQ, 627264), num(E_NW_LOCK_SCS, 0), num(E_NW_PLMN_LOCK_ENABLE, 0)});
  EXPECT_EQ(set.result, 3);
  EXPECT_EQ(nv_hex(std::string(kOdm) + "5g_celllock_string"), "");
  EXPECT_EQ(nv_hex(plmn), "01000000216354");
}

// Clearing counts the LTE and NR records only: a WCDMA record the modem cannot write is ignored.
TEST_F(NetworkSettingsAct, ClearIgnoresTheWcdmaRecord)
{
  const std::string lte = std::string(kOdm) + "celllock_string", nr = std::string(kOdm) + "5g_celllock_string",
                    umts = std::string(kOdm) + "umts_celllock_string";
  nv_set(lte, "010000");
  nv_set(nr, "010101");
  nv_set(umts, "010102");
  fail_next_nv_write();  // the WCDMA record is written first
  act_call clear(vant_network_set_network_settings, {num(E_NW_CELL_LOCK_ENABLE, 0)});
  EXPECT_EQ(clear.result, 0);
  EXPECT_EQ(nv_hex(umts), "010102");
  EXPECT_EQ(nv_hex(lte), "000000");
  EXPECT_EQ(nv_hex(nr), "000000");

  // Either of the other two failing fails the clear, and what was cleared is put back.
  nv_set(lte, "010000");
  nv_set(nr, "010101");
  sim_ctl(R"({"cmd":"fail","service":"m2m","msg_id":"0x14","transport":-3,"count":2})");
  act_call failed(vant_network_set_network_settings, {num(E_NW_CELL_LOCK_ENABLE, 0)});
  EXPECT_EQ(failed.result, 3);
  EXPECT_EQ(nv_hex(umts), "010102");
  EXPECT_EQ(nv_hex(lte), "010000");
  EXPECT_EQ(nv_hex(nr), "010101");
}

}  // namespace
