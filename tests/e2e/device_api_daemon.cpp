// vant-device-api-daemon: the daemon's real start-up, plus AT commands that reach the device acts
// only the API front end would send (that front end is not part of the daemon), so that tests
// drive them over the socket like any client:
//   AT+TDEVREBOOT     reboot                 AT+TDEVRESTORE    factory restore
//   AT+TDEVCUSTINFO   customer information   AT+TDEVFRSTATE    factory-reset flag
//   AT+TDEVSTATE      device state
// "/tmp/vant_device_api_daemon_ready" appears once these are registered. Like the daemon it only
// ever runs inside tests/sandbox.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "vant_app_startup.h"
#include "vant_at_info.h"
#include "vant_device_ids.h"

namespace {

constexpr uint32_t M = VANT_DEVICE_MODULE_ID;
constexpr uint32_t P0 = 0x1, P1 = 0x2, P2 = 0x4, P3 = 0x8, P4 = 0x10;

void device_api_tables_init()
{
  static const vant_at_cmd_row cmds[] = {
      {"+TDEVREBOOT", VANT_AT_FLAG_PLAIN, nullptr},     {"+TDEVRESTORE", VANT_AT_FLAG_PLAIN, nullptr},
      {"+TDEVCUSTINFO", VANT_AT_FLAG_PLAIN, nullptr},   {"+TDEVFRSTATE", VANT_AT_FLAG_PLAIN, nullptr},
      {"+TDEVSTATE", VANT_AT_FLAG_PLAIN, nullptr},
  };
  // Acts that answer nothing name an output slot as +CPWROFF does; it stays empty.
  static const vant_at_act_item reboot[] = {{DEVICE_ACT_REBOOT, E_DEVICE_POWER_OFF, 0, P0}};
  static const vant_at_act_item restore[] = {{DEVICE_ACT_RESTORE_FACTORY, E_DEVICE_POWER_OFF, 0, P0}};
  static const vant_at_act_item custinfo[] = {{DEVICE_ACT_GET_CUSTOM_INFO, E_DEVICE_SW_VERSION, 0, P0},
                                              {DEVICE_ACT_GET_CUSTOM_INFO, E_DEVICE_HW_VERSION, 0, P1},
                                              {DEVICE_ACT_GET_CUSTOM_INFO, E_DEVICE_WEBUI_VERSION, 0, P2}};
  static const vant_at_act_item frstate[] = {
      {DEVICE_ACT_GET_FACTORY_RESET_STATE, E_DEVICE_FACTORY_RESET_STATE, 0, P0}};
  static const vant_at_act_item state[] = {{DEVICE_ACT_GET_DEV_STATE, E_DEVICE_CPU_USAGE, 0, P0},
                                           {DEVICE_ACT_GET_DEV_STATE, E_DEVICE_MEM_USAGE, 0, P1},
                                           {DEVICE_ACT_GET_DEV_STATE, E_DEVICE_STORAGE_USAGE, 0, P2},
                                           {DEVICE_ACT_GET_DEV_STATE, E_DEVICE_LOCAL_TIME, 0, P3},
                                           {DEVICE_ACT_GET_DEV_STATE, E_DEVICE_UPTIME, 0, P4}};
#define GROUP(items) {{M, items, sizeof items / sizeof items[0]}}
  static const vant_at_act_group g_reboot[] = GROUP(reboot);
  static const vant_at_act_group g_restore[] = GROUP(restore);
  static const vant_at_act_group g_custinfo[] = GROUP(custinfo);
  static const vant_at_act_group g_frstate[] = GROUP(frstate);
  static const vant_at_act_group g_state[] = GROUP(state);
#undef GROUP
  static const vant_at_act_info_row rows[] = {
      {"+TDEVREBOOT", g_reboot, 1},   {"+TDEVRESTORE", g_restore, 1}, {"+TDEVCUSTINFO", g_custinfo, 1},
      {"+TDEVFRSTATE", g_frstate, 1}, {"+TDEVSTATE", g_state, 1},
  };
  if (vant_at_cmd_reg_cmd(cmds, 5) != 0 || vant_at_cmd_reg_act_info(rows, 5) != 0) {
    fprintf(stderr, "vant-device-api-daemon: tables refused\n");
    exit(1);
  }
}

}  // namespace

int main()
{
  vant_app_startup();
  device_api_tables_init();
  // Tests wait for this: the tables above come after the daemon's own start-up mark.
  int fd = open("/tmp/vant_device_api_daemon_ready", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd >= 0)
    close(fd);
  for (;;)
    sleep(5);
}
