// The module frame: stored log settings at start, the module thread with its self-init, acts
// through the thread and the adapter's events; and the log acts.
#include <condition_variable>
#include <mutex>

#include "vant_act_registry.h"
#include "vant_act_test_util.h"
#include "vant_app_device.h"
#include "vant_device_test_util.h"
#include "vant_log.h"
#include "vant_module.h"
#include "vant_thread_cmd.h"

using namespace device_test;

namespace {

// Restores the log facility the test binary started with.
struct log_guard {
  int level = vant_log_get_level();
  int mode = vant_log_get_diag_mode();
  ~log_guard()
  {
    vant_log_set_level(static_cast<unsigned>(level));
    vant_log_set_diag_mode(mode);
  }
};

TEST(DeviceFrame, StoredLogSettingsAppliedAtStart)
{
  log_guard guard;
  ASSERT_EQ(vant_device_log_config_init(), 0);
  // Defaults: threshold 1, diag output.
  EXPECT_EQ(vant_log_get_level(), 1);
  EXPECT_NE(vant_log_get_diag_mode(), 0);

  int32_t level = 3, type = 0;
  ASSERT_EQ(vant_dm_write(&g_device_dm, DEVICE_DATA_LOG_LVL_ID, &level, sizeof level), 0);
  ASSERT_EQ(vant_dm_write(&g_device_dm, DEVICE_DATA_LOG_TYPE_ID, &type, sizeof type), 0);
  vant_log_set_level(0);
  vant_log_set_diag_mode(1);
  ASSERT_EQ(vant_device_log_config_init(), 0);
  EXPECT_EQ(vant_log_get_level(), 3);
  EXPECT_EQ(vant_log_get_diag_mode(), 0);

  level = 1;
  type = 1;
  vant_dm_write(&g_device_dm, DEVICE_DATA_LOG_LVL_ID, &level, sizeof level);
  vant_dm_write(&g_device_dm, DEVICE_DATA_LOG_TYPE_ID, &type, sizeof type);
}

TEST(DeviceFrame, LogActsStoreAndApply)
{
  log_guard guard;
  ASSERT_EQ(vant_device_log_config_init(), 0);
  struct {
    int (*set)(vant_act_ctx *);
    int (*get)(vant_act_ctx *);
    uint32_t element;
    std::vector<param> params;
    int result;
    int32_t stored;  // what the getter answers afterwards
  } cases[] = {
      {vant_device_act_set_log_lvl, vant_device_act_get_log_lvl, E_DEVICE_LOG_LEVEL,
       {num(E_DEVICE_LOG_LEVEL, 0)}, 0, 0},
      {vant_device_act_set_log_lvl, vant_device_act_get_log_lvl, E_DEVICE_LOG_LEVEL,
       {num(E_DEVICE_LOG_LEVEL, 4)}, 0, 4},
      {vant_device_act_set_log_lvl, vant_device_act_get_log_lvl, E_DEVICE_LOG_LEVEL,
       {num(E_DEVICE_LOG_LEVEL, 5)}, 3, 4},
      {vant_device_act_set_log_lvl, vant_device_act_get_log_lvl, E_DEVICE_LOG_LEVEL,
       {num(E_DEVICE_LOG_LEVEL, -1)}, 3, 4},
      {vant_device_act_set_log_lvl, vant_device_act_get_log_lvl, E_DEVICE_LOG_LEVEL, {}, 502, 4},
      {vant_device_act_set_log_type, vant_device_act_get_log_type, E_DEVICE_LOG_TYPE,
       {num(E_DEVICE_LOG_TYPE, 0)}, 0, 0},
      {vant_device_act_set_log_type, vant_device_act_get_log_type, E_DEVICE_LOG_TYPE,
       {num(E_DEVICE_LOG_TYPE, 2)}, 3, 0},
      {vant_device_act_set_log_type, vant_device_act_get_log_type, E_DEVICE_LOG_TYPE,
       {num(E_DEVICE_LOG_TYPE, 1)}, 0, 1},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
    const auto &c = cases[i];
    act_call set(c.set, c.params);
    EXPECT_EQ(set.result, c.result) << i;
    act_call get(c.get);
    int32_t value = -9;
    EXPECT_TRUE(get.int_of(c.element, &value)) << i;
    EXPECT_EQ(value, c.stored) << i;
    if (c.element == E_DEVICE_LOG_LEVEL)
      EXPECT_EQ(vant_log_get_level(), c.stored) << i;
    else
      EXPECT_EQ(vant_log_get_diag_mode() != 0, c.stored != 0) << i;
  }
  // Back to the defaults for the other tests.
  act_call lvl(vant_device_act_set_log_lvl, {num(E_DEVICE_LOG_LEVEL, 1)});
  EXPECT_EQ(lvl.result, 0);
}

TEST(DeviceFrame, UnknownAdapterEventIsRefused)
{
  EXPECT_EQ(vant_device_msg_process(2, nullptr, 0, 0), -1);
  ind_data bad = {VANT_DEVICE_MODULE_ID, 2, nullptr, 0};
  EXPECT_EQ(vant_device_msg_handle(&bad), -1);
  EXPECT_EQ(vant_device_msg_handle(nullptr), -1);
  ind_data no_mode = {VANT_DEVICE_MODULE_ID, 1, nullptr, 0};
  EXPECT_EQ(vant_device_msg_handle(&no_mode), -1);
}

// Sends one act without request through the module thread; its result and response.
int32_t run_on_thread(uint32_t act_id, vant_act_req *req)
{
  return vant_test_run_act(VANT_DEVICE_MODULE_ID, act_id, req);
}

TEST(DeviceFrame, ModuleStartsSelfInitsAndServesActs)
{
  sim_reset();
  vant_thread_info_init();
  ASSERT_EQ(vant_device_log_config_init(), 0);
  g_device_data = {};
  ASSERT_EQ(vant_app_device_early_init(), 0);
  const vant_data_ele_info_row *info = vant_module_param_info_get(VANT_DEVICE_MODULE_ID);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->count, static_cast<int32_t>(E_DEVICE_ELE_COUNT));

  EXPECT_EQ(vant_app_device_init(), 0);
  // The self-init runs first on the module thread; an act queued behind it sees its result.
  vant_act_req req;
  EXPECT_EQ(run_on_thread(DEVICE_ACT_GET_DEFAULT_MODEL, &req), 0);
  free(req.rsp);
  EXPECT_EQ(g_device_data.valid, 1);
  EXPECT_STREQ(g_device_data.sw_version, "ZR501GL_V1.0.0.07");
  EXPECT_STREQ(g_device_data.ser_num.imei, "356938110042174");
  char cached[33] = {};
  EXPECT_GT(vant_dm_cache_read(DEVICE_DATA_SW_VERSION_ID, cached, sizeof cached), 0);
  EXPECT_STREQ(cached, "ZR501GL_V1.0.0.07");
  int32_t at_ready = -1;
  EXPECT_EQ(vant_dm_cache_read(DEVICE_DATA_ATREADY_STATE_ID, &at_ready, sizeof at_ready), 4);
  EXPECT_EQ(at_ready, 1);

  // Every row has its handler now (the reboot only reaches the sandbox's stub); an index past
  // the table is refused.
  EXPECT_EQ(run_on_thread(DEVICE_ACT_REBOOT, &req), 0);
  EXPECT_EQ(run_on_thread(VANT_DEVICE_ID(DEVICE_ACT_COUNT), &req), 101);

  // The adapter's operating-mode event reaches the module as (9, 1).
  int32_t mode = 4;
  EXPECT_EQ(vant_device_msg_process(1, &mode, sizeof mode, 0), 0);
  EXPECT_EQ(run_on_thread(DEVICE_ACT_GET_DEFAULT_MODEL, &req), 0);
  free(req.rsp);
  EXPECT_EQ(g_device_data.operating_mode, 4);
  EXPECT_EQ(vant_app_device_exit(), 0);
}

}  // namespace
