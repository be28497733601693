// +MTSM: temperature answers and the periodic temperature report thread. The thread waits on a
// condition variable with a time-out, so a new request stops it between two reports and joins it.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "vant_act.h"
#include "vant_log.h"
#include "vant_misc_internal.h"
#include "vant_misc_pal.h"
#include "vant_module_data_mode.h"
#include "vant_thread_cmd.h"

namespace {

// The current +MTSM setting: report is the mode, period is in seconds, and low and high are the
// band used by mode 3.
struct vant_mtsm_cfg {
  int32_t report;
  int32_t period;
  int32_t low;
  int32_t high;
};

// Changed only when a request succeeds; vant_app_misc_get_mtsm answers from it.
vant_mtsm_cfg vant_mtsm = {0, 0, 0, 0};

std::mutex g_mu;
std::condition_variable g_cv;
// Set under g_mu by vant_misc_mtsm_stop and cleared after the join, so each new thread starts with
// it false.
bool g_stop = false;
std::thread g_thread;

// Takes the setting by value. Mode 2 reports every period, and mode 3 reports only a temperature
// outside low..high: with 20 and 80, 85 is sent and 50 is not.
void vant_temp_get_thread(vant_mtsm_cfg cfg)
{
  vant_thread_set_name("vant_temp_get");
  std::unique_lock<std::mutex> lock(g_mu);
  for (;;) {
    // True only once g_stop is set; a time-out with g_stop still false gives false and leads to a
    // new reading.
    if (g_cv.wait_for(lock, std::chrono::seconds(cfg.period), [] { return g_stop; }))
      return;
    // The lock is dropped while reading and sending, so a stop never waits on them.
    lock.unlock();
    int32_t t = vant_get_max_temp_all();
    char text[64];
    snprintf(text, sizeof text, "+MTSM: %d\r\n", t);
    if (cfg.report == 2 || t < cfg.low || t > cfg.high)
      vant_module_send_at_urc(text, 0);
    lock.lock();
  }
}

}  // namespace

void vant_misc_mtsm_stop(void)
{
  if (!g_thread.joinable())
    return;
  {
    std::lock_guard<std::mutex> lock(g_mu);
    g_stop = true;
  }
  g_cv.notify_all();
  g_thread.join();
  g_stop = false;
}

int vant_app_misc_get_thermal_temp(vant_act_ctx *ctx)
{
  int32_t mode = 0;
  if (!ctx->req || vant_get_act_data_ele_int32(ctx->req, E_MISC_PARAM_MTSM_MODE, &mode) != 0) {
    VANT_LOG(VANT_LOG_ERR, "get param error!:%d\n", mode);
    return 3;
  }
  // Any running report is stopped before the request is checked, so even a refused request ends
  // it.
  vant_misc_mtsm_stop();
  int n = vant_get_act_data_ele_num(ctx->req);
  // Period 1 and a band of 0..0 unless the request gives them; mode 0 keeps this and only stops
  // reporting.
  vant_mtsm_cfg cfg = {mode, 1, 0, 0};
  if (mode == 1 || mode == 6 || mode == 7) {
    if (n != 1)
      return 3;
    int32_t t = mode == 1 ? vant_get_max_temp_all() : mode == 6 ? vant_get_max_temp_5_6_8() : vant_get_temp_zone7();
    int rc = vant_misc_answer_int32(ctx, E_MISC_PARAM_MTSM_TEMP, t);
    if (rc != 0)
      return rc;
  } else if (mode == 0) {
    if (n != 1)
      return 3;
  } else if (mode == 2 || mode == 3) {
    // Modes 2 and 3 take the mode alone or with a period; mode 3 can also take period, low and
    // high (four elements).
    if (!(n == 1 || n == 2 || (mode == 3 && n == 4)))
      return 3;
    if (n >= 2 && (vant_get_act_data_ele_int32(ctx->req, E_MISC_PARAM_MTSM_PERIOD, &cfg.period) != 0 ||
                   cfg.period < 1 || cfg.period > 255))
      return 3;
    if (n == 4 && (vant_get_act_data_ele_int32(ctx->req, E_MISC_PARAM_MTSM_LOW, &cfg.low) != 0 ||
                   vant_get_act_data_ele_int32(ctx->req, E_MISC_PARAM_MTSM_HIGH, &cfg.high) != 0 ||
                   cfg.low < 0 || cfg.low > 125 || cfg.high < cfg.low || cfg.high > 125))
      return 3;
    // std::thread throws when the thread cannot start. That case is answered with 201, and
    // vant_mtsm keeps its old value.
    try {
      g_thread = std::thread(vant_temp_get_thread, cfg);
    } catch (...) {
      VANT_LOG(VANT_LOG_ERR, "vant_thread_create fail\n");
      return 201;
    }
  } else {
    return 3;
  }
  vant_mtsm = cfg;
  return 0;
}

int vant_app_misc_get_mtsm(vant_act_ctx *ctx)
{
  int32_t count = 0;
  // Number of leading values that describe the mode: mode 2 answers mode and period, and mode 3
  // answers all four. The values go in one row to consecutive element ids starting at
  // E_MISC_PARAM_MTSM_MODE.
  switch (vant_mtsm.report) {
    case 0: case 1: case 6: case 7: count = 1; break;
    case 2: count = 2; break;
    case 3: count = 4; break;
    default: return 3;
  }
  vant_act_rsp_msg *rsp = vant_misc_new_rsp(ctx, count);
  if (!rsp)
    return 1;
  const int32_t values[] = {vant_mtsm.report, vant_mtsm.period, vant_mtsm.low, vant_mtsm.high};
  int rc = 0;
  for (int32_t i = 0; i < count && rc == 0; i++)
    rc = vant_add_act_data_ele_int32(rsp, 0, E_MISC_PARAM_MTSM_MODE + static_cast<uint32_t>(i), values[i]);
  return rc;
}
