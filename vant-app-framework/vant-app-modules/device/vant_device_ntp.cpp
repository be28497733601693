// NTP synchronisation: the settings record, the one-shot NTP timer and the setting thread it
// starts.
#include <cctype>
#include <cstring>
#include <mutex>

#include "vant_device_internal.h"
#include "vant_device_ntp.h"
#include "vant_log.h"
#include "vant_shell.h"
#include "vant_string.h"
#include "vant_thread_cmd.h"
#include "vant_timer.h"

namespace {

const char kDefaultPrimary[] = "0.pool.ntp.org";
const char kDefaultSecondary[] = "1.pool.ntp.org";
constexpr int32_t kFirstExpirySec = 5;
constexpr int kPingRuns = 3;

// The settings are written on the module thread and copied by every setting thread.
std::mutex g_ntp_mutex;
vant_ntp_cfg g_ntp_cfg;

// The timer record is started and stopped from the module thread and the setting threads.
std::mutex g_ntp_timer_mutex;
vant_timer vant_ntp_timer;

void run(const char *cmd)
{
  vant_system_call(cmd, static_cast<int>(strlen(cmd)));
}

// Up to three runs of "ping HOST -c 2 -W 3". 0 reachable; -1 not.
int ping_server(const char *host)
{
  if (!vant_device_ntp_server_valid(host))
    return -1;
  const char *const argv[] = {"ping", host, "-c", "2", "-W", "3", nullptr};
  for (int i = 0; i < kPingRuns; i++) {
    int rc = vant_device_run_tool(argv, true);
    VANT_LOG(VANT_LOG_DEBUG, "ping %s: %d\n", host, rc);
    if (rc == 0)
      return 0;
  }
  return -1;
}

}  // namespace

int vant_device_ntp_server_valid(const char *text)
{
  if (!text || text[0] == '\0' || strlen(text) > VANT_NTP_SERVER_LEN - 1)
    return 0;
  // A host name or an address (IPv6 with an optional zone); never an option of the tools.
  if (!isalnum(static_cast<unsigned char>(text[0])) && text[0] != ':')
    return 0;
  for (const char *p = text; *p; p++) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (!isalnum(c) && c != '.' && c != '-' && c != ':' && c != '_' && c != '%')
      return 0;
  }
  return 1;
}

vant_ntp_cfg vant_device_ntp_cfg_get(void)
{
  std::lock_guard<std::mutex> lock(g_ntp_mutex);
  return g_ntp_cfg;
}

void vant_device_ntp_cfg_put(const vant_ntp_cfg &cfg)
{
  std::lock_guard<std::mutex> lock(g_ntp_mutex);
  g_ntp_cfg = cfg;
}

int32_t vant_device_ntp_enable_get(void)
{
  return vant_device_ntp_cfg_get().ntp_enable;
}

int vant_device_ntp_timer_start(void)
{
  std::lock_guard<std::mutex> lock(g_ntp_timer_mutex);
  if (vant_timer_is_already_start(&vant_ntp_timer))
    vant_timer_stop(&vant_ntp_timer);
  vant_ntp_timer.it_value = {kFirstExpirySec, 0};
  vant_ntp_timer.it_interval = {0, 0};
  int rc = vant_timer_start(&vant_ntp_timer);
  if (rc != 0)
    VANT_LOG(VANT_LOG_ERR, "Start ntp timer failed.\n");
  return rc == 0 ? 0 : -1;
}

int vant_device_ntp_timer_stop(void)
{
  std::lock_guard<std::mutex> lock(g_ntp_timer_mutex);
  if (vant_timer_stop(&vant_ntp_timer) != 0) {
    VANT_LOG(VANT_LOG_ERR, "Stop ntp timer failed.\n");
    return -1;
  }
  return 0;
}

int vant_device_ntp_init(void)
{
  vant_ntp_cfg stored = {};
  int n = vant_dm_read(&g_device_dm, DEVICE_DATA_NTP_CFG_ID, &stored, sizeof stored);
  stored.ntp_primary_timer_serve[VANT_NTP_SERVER_LEN - 1] = '\0';
  stored.ntp_second_timer_serve[VANT_NTP_SERVER_LEN - 1] = '\0';
  if (n > 0 && stored.ntp_primary_timer_serve[0] && stored.ntp_second_timer_serve[0]) {
    vant_device_ntp_cfg_put(stored);
  } else {
    VANT_LOG(VANT_LOG_ERR, "Get ntp config from database failed. Use defualt value.\n");
    vant_ntp_cfg defaults = {};
    defaults.ntp_enable = 1;
    defaults.ntp_proriy = 0;
    vant_strlcpy(defaults.ntp_primary_timer_serve, kDefaultPrimary, VANT_NTP_SERVER_LEN);
    vant_strlcpy(defaults.ntp_second_timer_serve, kDefaultSecondary, VANT_NTP_SERVER_LEN);
    // The defaults are what the store gives without a record, so they are in force even when
    // the store refuses to keep them; the next start then finds no record again and retries.
    vant_device_ntp_cfg_put(defaults);
    if (vant_dm_write(&g_device_dm, DEVICE_DATA_NTP_CFG_ID, &defaults, sizeof defaults) != 0)
      VANT_LOG(VANT_LOG_ERR, "Save default ntp config failed.\n");
    stored = defaults;
  }
  VANT_LOG(VANT_LOG_DEBUG,
           "ntp_primary_timer_serve:%s ntp_second_timer_serve:%s ntp_enable:%d ntp_proriy:%d\n",
           stored.ntp_primary_timer_serve, stored.ntp_second_timer_serve, stored.ntp_enable,
           stored.ntp_proriy);

  int rc = 0;
  {
    std::lock_guard<std::mutex> lock(g_ntp_timer_mutex);
    if (vant_ntp_timer.state == VANT_TIMER_NONE) {
      vant_ntp_timer.it_value = {kFirstExpirySec, 0};
      vant_ntp_timer.it_interval = {0, 0};
      vant_ntp_timer.cb = {vant_ntp_timer_handler, nullptr};
      if (vant_timer_create(&vant_ntp_timer) < 0) {
        VANT_LOG(VANT_LOG_ERR, "NTP timer create fail\n");
        rc = -1;
      }
    }
  }
  if (stored.ntp_enable == 1 && vant_device_ntp_timer_start() != 0)
    rc = -1;
  return rc;
}

int vant_device_ntp_set(const char *server)
{
  if (!vant_device_ntp_server_valid(server)) {
    VANT_LOG(VANT_LOG_ERR, "Invalid ntp server.\n");
    return -1;
  }
  const char *const argv[] = {"ntpd", "-q", "-n", "-p", server, nullptr};
  int rc = vant_device_run_tool(argv, false);
  if (rc != 0) {
    VANT_LOG(VANT_LOG_ERR, "Excute ntpd cmd failed! ret:%d\n", rc);
    return -1;
  }
  run("hwclock -w");
  return 0;
}

void *vant_device_ntp_setting_thread(void *)
{
  // The set act may replace the settings meanwhile: this attempt uses those of its start.
  vant_ntp_cfg cfg = vant_device_ntp_cfg_get();
  VANT_LOG(VANT_LOG_INFO, "vant_device_ntp_setting_thread, enable_ntp=%d\n", cfg.ntp_enable);
  if (cfg.ntp_enable != 1) {
    vant_device_ntp_timer_stop();
    return nullptr;
  }
  if (ping_server(cfg.ntp_primary_timer_serve) != 0 &&
      ping_server(cfg.ntp_second_timer_serve) != 0) {
    VANT_LOG(VANT_LOG_ERR, "Network or SNTP server is not aviliable!\n");
    return nullptr;
  }
  if (vant_device_ntp_set(cfg.ntp_primary_timer_serve) == 0) {
    run("hwclock -w");
    return nullptr;
  }
  VANT_LOG(VANT_LOG_ERR, "Set ntp faild! Try secondary server.\n");
  if (vant_device_ntp_set(cfg.ntp_second_timer_serve) == 0) {
    run("hwclock -w");
    return nullptr;
  }
  VANT_LOG(VANT_LOG_ERR, "Try secondary server failed!\n");
  return nullptr;
}

int vant_device_create_ntp_thread(void)
{
  vant_thread_desc desc = {};
  desc.start = vant_device_ntp_setting_thread;
  int rc = vant_thread_create(&desc);
  if (rc != 0)
    VANT_LOG(VANT_LOG_ERR, "create ntp thread failed\n");
  return rc;
}

void vant_ntp_timer_handler(void *)
{
  VANT_LOG(VANT_LOG_DEBUG, "Enter ntp timer handler.\n");
  vant_device_create_ntp_thread();
}
