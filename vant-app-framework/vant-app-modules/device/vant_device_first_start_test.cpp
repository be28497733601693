// A first start whose store refuses every write: the self-init's first items (time zone, NTP and
// daily-restart records, the override file's switch) are not kept, yet what the store gives
// without them is in force, as it will be at the next start, which tries again; and a setting
// made once the store takes writes again works as after any start. A program of its own: the
// self-init runs once a process, on a store nothing was written to.
#include <sqlite3.h>

#include "store_refusal.h"
#include "vant_app_device.h"
#include "vant_device_ntp.h"
#include "vant_device_restart.h"
#include "vant_device_switch.h"
#include "vant_device_test_util.h"
#include "vant_ind.h"
#include "vant_timer.h"

using namespace device_test;

namespace {

const char kJournal[] = "/data/state.db";
const char kOverride[] = "/data/enable_syscmd.cfg";

bool stored(vant_dm_item_id id)
{
  char buf[512];
  return vant_dm_read(&g_device_dm, id, buf, sizeof buf) > 0;
}

TEST(FirstStart, RefusedFirstItemsAreInForceAndTriedAgain)
{
  vant_timer_init();
  ASSERT_EQ(vant_device_log_config_init(), 0);
  write_file(kOverride, "1");
  ASSERT_EQ(store_refusal::store_sql(store_refusal::refuse_journal_sql(102), kJournal), SQLITE_OK);
  ind_data init = {VANT_DEVICE_MODULE_ID, 0, nullptr, 0};
  EXPECT_EQ(vant_device_msg_handle(&init), 0);

  EXPECT_EQ(read_file("/tmp/TZ"), std::string("UTC-8", 6));
  vant_ntp_cfg ntp = vant_device_ntp_cfg_get();
  EXPECT_EQ(ntp.ntp_enable, 1);
  EXPECT_STRNE(ntp.ntp_primary_timer_serve, "");
  vant_restart_cfg restart = vant_device_restart_cfg_get();
  EXPECT_EQ(restart.status, 0);
  EXPECT_EQ(restart.interval, 1);
  EXPECT_STREQ(restart.begin, "01:00");
  EXPECT_STREQ(restart.end, "05:00");
  EXPECT_FALSE(stored(DEVICE_DATA_NTP_CFG_ID));
  EXPECT_FALSE(stored(DEVICE_DATA_SYSCMD_RESTART_ID));
  // The override did not take: the stored switch is in force and the file waits.
  EXPECT_EQ(g_device_syscmd_switch, 0);
  EXPECT_EQ(read_file(kOverride), "1");

  ASSERT_EQ(store_refusal::store_sql(store_refusal::kAcceptAllSql, kJournal), SQLITE_OK);
  act_call on(vant_device_act_time_restart_set,
              {num(E_DEVICE_RESTART_STATUS, 1), num(E_DEVICE_RESTART_INTERVAL, 2),
               str(E_DEVICE_RESTART_BEGIN, "02:00"), str(E_DEVICE_RESTART_END, "04:00")});
  EXPECT_EQ(on.result, 0);
  EXPECT_EQ(vant_device_restart_timer_stop(), 0);  // it was running
  vant_device_ntp_timer_stop();
  remove_file(kOverride);
}

}  // namespace
