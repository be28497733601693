// The device module's indication handler: its own self-init (9, 0), the operating mode the
// adapter reports (9, 1), the factory restore (9, 3), the reboot (9, 4) and the data-call state
// of module 29 (29, 5), which starts and stops the NTP synchronisation.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vant_app_device.h"
#include "vant_device_internal.h"
#include "vant_device_ntp.h"
#include "vant_device_pal.h"
#include "vant_device_power.h"
#include "vant_device_restart.h"
#include "vant_device_switch.h"
#include "vant_device_time.h"
#include "vant_ind.h"
#include "vant_log.h"
#include "vant_shell.h"
#include "vant_thread_cmd.h"

namespace {

enum {
  IND_SELF_INIT = 0,
  IND_OPERATING_MODE = 1,
  IND_MODE_CHANGED = 2,
  IND_FACTORY_RESTORE = 3,
  IND_REBOOT = 4,
  IND_DATA_CALL = 5,
};

enum { DATA_CALL_DOWN = 4, DATA_CALL_UP = 6 };

constexpr char kDefaultZone[] = "UTC+8";
// User files a factory restore removes, in this order.
const char *const k_user_files[] = {"/data/statistics/traffic.db", "/data/dhcp_hosts",
                                    "/data/profile.dat"};

void run(const char *cmd)
{
  vant_system_call(cmd, static_cast<int>(strlen(cmd)));  // logs its own failures
}

void write_factory_flag(int flag)
{
  char cmd[100];
  snprintf(cmd, sizeof cmd, "echo %d > %s", flag, VANT_FACTORY_FLAG_FILE);
  run(cmd);
}

// Copies a persistent notification state into the memory cache, where other modules read it.
void cache_item(vant_dm_item_id id)
{
  int32_t value = 0;
  if (vant_dm_read(&g_device_dm, id, &value, sizeof value) >= 0)
    vant_dm_cache_write(id, &value, sizeof value);
}

void init_identity(void)
{
  VANT_LOG(VANT_LOG_DEBUG, "vant_device_data_init enter\n");
  if (vant_device_pal_data_get(&g_device_data) == 0)
    VANT_LOG(VANT_LOG_DEBUG, "vant_device_data_init finish\n");
  vant_dm_cache_write(DEVICE_DATA_SW_VERSION_ID, g_device_data.sw_version,
                      sizeof g_device_data.sw_version);
  vant_dm_cache_write(DEVICE_DATA_HW_VERSION_ID, g_device_data.hw_version,
                      sizeof g_device_data.hw_version);
  vant_dm_cache_write(DEVICE_DATA_FSN_ID, g_device_data.fsn, sizeof g_device_data.fsn);
}

void init_switches(void)
{
  int32_t dump = 0;
  if (vant_dm_read(&g_device_dm, DEVICE_DATA_DUMPEN_SWITCH_ID, &dump, sizeof dump) < 1) {
    VANT_LOG(VANT_LOG_ERR, "Get dumpen switch from database failed\n");
    dump = 0;
  }
  if (vant_device_pal_set_dumpen(dump) != 0)
    VANT_LOG(VANT_LOG_ERR, "vant_dumpen_switch_init failed\n");

  // An unreadable item leaves its word as it was.
  vant_dm_read(&g_device_dm, DEVICE_DATA_DIAG_SWITCH_ID, &g_device_diag_switch,
               sizeof g_device_diag_switch);
  vant_dm_read(&g_device_dm, DEVICE_DATA_ADB_SWITCH_ID, &g_device_adb_switch,
               sizeof g_device_adb_switch);
  vant_dm_read(&g_device_dm, DEVICE_DATA_SYSCMD_SWITCH_ID, &g_device_syscmd_switch,
               sizeof g_device_syscmd_switch);
  vant_device_oem_set_syscmden();

  // The diag thread gets the value of now; the acts may change the word meanwhile.
  static int32_t diag_value;
  static vant_thread_desc diag_thread;
  diag_value = g_device_diag_switch;
  diag_thread = {};
  diag_thread.start = vant_device_set_diagen_thread;
  diag_thread.arg = &diag_value;
  if (vant_thread_create(&diag_thread) != 0)
    VANT_LOG(VANT_LOG_ERR, "create set diagen thread failed\n");

  vant_device_set_adben(g_device_adb_switch);
}

// 1 (restore ordered) becomes 2 (this is the first start after it), 2 becomes 0. A missing or
// empty flag file is left as it is.
void advance_factory_flag(void)
{
  FILE *f = fopen(VANT_FACTORY_FLAG_FILE, "re");
  char line[32] = {};
  if (!f || !fgets(line, sizeof line, f)) {
    VANT_LOG(VANT_LOG_ERR, "Get tmp_buf failed.%s\n", VANT_FACTORY_FLAG_FILE);
    if (f)
      fclose(f);
    return;
  }
  fclose(f);
  VANT_LOG(VANT_LOG_DEBUG, "tmp_buf:%s\n", line);
  int flag = static_cast<int>(strtol(line, nullptr, 10));
  VANT_LOG(VANT_LOG_DEBUG, "factory_reset_flag read: %d\n", flag);
  flag = vant_device_next_factory_flag(flag);
  VANT_LOG(VANT_LOG_DEBUG, "factory_reset_flag changed: %d\n", flag);
  write_factory_flag(flag);
}

void init_timezone(void)
{
  char zone[VANT_TIMEZONE_TEXT_LEN] = {};
  if (vant_dm_read(&g_device_dm, DEVICE_DATA_TIMEZONE_ID, zone, sizeof zone - 1) < 1) {
    VANT_LOG(VANT_LOG_ERR, "Get timezone from database failed.\n");
    snprintf(zone, sizeof zone, "%s", kDefaultZone);
  }
  int rc = vant_device_init_timezone(zone);
  if (rc == 3)
    rc = vant_device_init_timezone(kDefaultZone);
  if (rc != 0)
    VANT_LOG(VANT_LOG_ERR, "Init timezone failed.\n");
}

int self_init(void)
{
  if (vant_device_pal_init() != 0)
    VANT_LOG(VANT_LOG_ERR, "Init device error\n");
  if (vant_device_pal_event_register(vant_device_msg_process, 0) != 0)
    VANT_LOG(VANT_LOG_ERR, "Error, register msg event callback.\n");
  init_identity();
  cache_item(DEVICE_DATA_ATREADY_STATE_ID);
  cache_item(DEVICE_DATA_SIMREADY_STATE_ID);
  init_switches();
  advance_factory_flag();
  init_timezone();
  vant_device_ntp_init();
  vant_device_time_restart_init();
  return 0;
}

int operating_mode(const ind_data *ind)
{
  if (!ind->data || ind->size < static_cast<int32_t>(sizeof(int32_t))) {
    VANT_LOG(VANT_LOG_ERR, "Error, param pointer is NULL\n");
    return -1;
  }
  memcpy(&g_device_data.operating_mode, ind->data, sizeof(int32_t));
  ind_data changed = {VANT_DEVICE_MODULE_ID, IND_MODE_CHANGED, nullptr, 0};
  vant_oem_ind(&changed);
  return 0;
}

int factory_restore(void)
{
  VANT_LOG(VANT_LOG_DEBUG, "Restore factory setting.\n");
  write_factory_flag(1);
  run("sync");
  if (vant_dm_clean_database(&g_device_dm, 0) != 0)
    VANT_LOG(VANT_LOG_ERR, "Clean data base failed.\n");
  for (const char *file : k_user_files) {
    char cmd[64];
    snprintf(cmd, sizeof cmd, "rm %s", file);
    run(cmd);
  }
  if (vant_device_pal_stub_ok() != 0)
    VANT_LOG(VANT_LOG_ERR, "restore factory setting failed.\n");
  // The removals must be on the storage before the forced restart, which does not sync.
  run("sync");
  run("sleep 2&&reboot -f &");
  return 0;
}

int reboot_now(void)
{
  VANT_LOG(VANT_LOG_INFO, "Reboot device now.\n");
  run("reboot");
  return 0;
}

// {u8 profile index, u8 data state}: a call going down stops the NTP timer, one coming up starts
// a synchronisation five seconds later when NTP is on.
int data_call_state(const ind_data *ind)
{
  if (!ind->data || ind->size < 2) {
    VANT_LOG(VANT_LOG_ERR, "Error, param pointer is NULL.\n");
    return 3;
  }
  const auto *bytes = static_cast<const uint8_t *>(ind->data);
  VANT_LOG(VANT_LOG_INFO, "profile_index=%d,data_state=%d.\n", bytes[0], bytes[1]);
  if (bytes[1] == DATA_CALL_DOWN) {
    vant_device_ntp_timer_stop();
  } else if (bytes[1] == DATA_CALL_UP) {
    int32_t enable = vant_device_ntp_enable_get();
    VANT_LOG(VANT_LOG_INFO, "enable_ntp=%d\n", enable);
    if (enable == 1)
      vant_device_ntp_timer_start();
  }
  return 0;
}

}  // namespace

int vant_device_msg_handle(ind_data *ind)
{
  if (!ind) {
    VANT_LOG(VANT_LOG_ERR, "Error, param pointer is NULL\n");
    return -1;
  }
  VANT_LOG(VANT_LOG_INFO, "Device Msg Recived, ind: %d\n", ind->ind_id);
  switch (ind->ind_id) {
    case IND_SELF_INIT:
      return self_init();
    case IND_OPERATING_MODE:
      return operating_mode(ind);
    case IND_FACTORY_RESTORE:
      return factory_restore();
    case IND_REBOOT:
      return reboot_now();
    case IND_DATA_CALL:
      return data_call_state(ind);
    default:
      VANT_LOG(VANT_LOG_ERR, "Error, unknown indication id:%d\n", ind->ind_id);
      return -1;
  }
}
