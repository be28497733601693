// vant-test-daemon: the daemon's real start-up plus a test module (id 27, "testmod") that clients
// drive over AT, for what no service module offers yet:
//   AT+TDM=<length>,<time-out>  enters AT data mode; data starting with 'F' is refused with 9;
//                               every code other than 0 the callback gets is appended as a line
//                               to "/tmp/vant_test_dm_codes"
//   AT+TURC=<n>                 sends n URCs "+TURC: <i>" with value i
//   AT+TFAIL=<code>,<detail>    fails with that result code and CME detail
// Environment: VANT_TEST_URCS=<n> sends n URCs "+BOOT: <i>" right after start-up, before any
// client can be there; VANT_TEST_LOG_LEVEL=<n> logs from level n on. "/tmp/vant_test_daemon_ready"
// appears once the module is ready. Like the daemon it only ever runs inside tests/sandbox.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "vant_act.h"
#include "vant_act_registry.h"
#include "vant_app_startup.h"
#include "vant_at_info.h"
#include "vant_log.h"
#include "vant_module.h"
#include "vant_module_data_mode.h"

namespace {

constexpr uint32_t M = 27;
constexpr uint32_t ele(uint32_t n) { return M << 16 | n; }
constexpr uint32_t act(uint32_t n) { return M << 16 | n; }

int32_t refuse_f(void *, int32_t code, uint8_t *data, int32_t len)
{
  if (code != 0) {
    if (FILE *f = fopen("/tmp/vant_test_dm_codes", "ae")) {
      fprintf(f, "%d\n", static_cast<int>(code));
      fclose(f);
    }
    return code;
  }
  return len > 0 && data[0] == 'F' ? 9 : 0;
}

int enter_data_mode(vant_act_ctx *ctx)
{
  int32_t len = 0, timeout = 0;
  vant_get_act_data_ele_int32(ctx->req, ele(0), &len);
  vant_get_act_data_ele_int32(ctx->req, ele(1), &timeout);
  return vant_module_enter_at_data_mode(ctx, len, timeout, refuse_f, nullptr);
}

void send_urcs(const char *name, int32_t n)
{
  for (int32_t i = 0; i < n; i++) {
    char text[32];
    snprintf(text, sizeof text, "%s: %d", name, static_cast<int>(i));
    vant_module_send_at_urc(text, static_cast<uint32_t>(i));
  }
}

int urcs(vant_act_ctx *ctx)
{
  int32_t n = 0;
  vant_get_act_data_ele_int32(ctx->req, ele(2), &n);
  send_urcs("+TURC", n);
  return 0;
}

int fail(vant_act_ctx *ctx)
{
  int32_t code = 0, detail = -1;
  vant_get_act_data_ele_int32(ctx->req, ele(3), &code);
  vant_get_act_data_ele_int32(ctx->req, ele(4), &detail);
  ctx->detail = detail;
  return code;
}

void test_module_init()
{
  static const vant_act_handler acts[] = {enter_data_mode, urcs, fail};
  static vant_data_ele_info elements[5];
  for (uint32_t n = 0; n < 5; n++)
    elements[n] = {ele(n), VANT_DATA_INT32, 0};
  if (vant_module_data_ele_info_register(M, elements, 5) != 0 ||
      vant_module_create(M, "testmod", 0x10000, acts, 3, nullptr, 0) != 0) {
    fprintf(stderr, "vant-test-daemon: no test module\n");
    exit(1);
  }

  static const vant_at_cmd_row cmds[] = {{"+TDM", VANT_AT_FLAG_SET, nullptr},
                                         {"+TURC", VANT_AT_FLAG_SET, nullptr},
                                         {"+TFAIL", VANT_AT_FLAG_SET, nullptr}};
  static const vant_at_param_spec one[] = {{VANT_DATA_INT32, 0}};
  static const vant_at_param_spec two[] = {{VANT_DATA_INT32, 0}, {VANT_DATA_INT32, 0}};
  static const vant_at_input_param_row inputs[] = {
      {"+TDM=", two, 2}, {"+TURC=", one, 1}, {"+TFAIL=", two, 2}};
  static const vant_at_act_item dm[] = {{act(0), ele(0), 0x1, 0}, {act(0), ele(1), 0x2, 0}};
  static const vant_at_act_item urc[] = {{act(1), ele(2), 0x1, 0}};
  static const vant_at_act_item fails[] = {{act(2), ele(3), 0x1, 0}, {act(2), ele(4), 0x2, 0}};
  static const vant_at_act_group dm_g[] = {{M, dm, 2}};
  static const vant_at_act_group urc_g[] = {{M, urc, 1}};
  static const vant_at_act_group fail_g[] = {{M, fails, 2}};
  static const vant_at_act_info_row rows[] = {
      {"+TDM=", dm_g, 1}, {"+TURC=", urc_g, 1}, {"+TFAIL=", fail_g, 1}};
  if (vant_at_cmd_reg_cmd(cmds, 3) != 0 || vant_at_cmd_reg_input_param(inputs, 3) != 0 ||
      vant_at_cmd_reg_act_info(rows, 3) != 0) {
    fprintf(stderr, "vant-test-daemon: test tables refused\n");
    exit(1);
  }
}

}  // namespace

int main()
{
  vant_app_startup();
  if (const char *level = getenv("VANT_TEST_LOG_LEVEL"))
    vant_log_set_level(static_cast<unsigned>(atoi(level)));
  test_module_init();
  const char *boot_urcs = getenv("VANT_TEST_URCS");
  if (boot_urcs)
    send_urcs("+BOOT", atoi(boot_urcs));
  int fd = open("/tmp/vant_test_daemon_ready", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd >= 0)
    close(fd);
  for (;;)
    sleep(5);
}
