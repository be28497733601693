// +SYSCMD: a command line run in the background by the shell, as far as the SYSCMD switch
// allows (0 any line, 1 none, 2 only the lines below); for a client that is not root, always as
// with 2.
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

#include "vant_act.h"
#include "vant_common_def.h"
#include "vant_device_internal.h"
#include "vant_device_switch.h"
#include "vant_ipc_server.h"
#include "vant_log.h"
#include "vant_shell.h"

namespace {

enum { SYSCMD_CLOSED = 1, SYSCMD_ALLOW_LIST = 2 };
constexpr size_t kLineLen = 256;

const char *const k_allowed[] = {
    "odm_upgrader backup &",
    "sys_reboot bootloader &",
    "sys_reboot edl &",
};

}  // namespace

vant_device_peer vant_device_request_peer(const vant_act_ctx *ctx)
{
  if (!ctx || ctx->client_gen == 0)
    return {VANT_DEVICE_PEER_INTERNAL, 0};
  uid_t uid = 0;
  if (vant_ipc_client_uid(ctx->client_fd, ctx->client_gen, &uid) != 0)
    return {VANT_DEVICE_PEER_GONE, 0};
  return {VANT_DEVICE_PEER_CLIENT, uid};
}

int vant_device_switch_change_allowed(vant_device_peer peer)
{
  return peer.kind == VANT_DEVICE_PEER_INTERNAL || (peer.kind == VANT_DEVICE_PEER_CLIENT && peer.uid == 0);
}

int32_t vant_device_syscmd_switch_for(int32_t sw, vant_device_peer peer)
{
  return vant_device_switch_change_allowed(peer) ? sw : int32_t{SYSCMD_ALLOW_LIST};
}

int vant_device_act_set_syscmd(vant_act_ctx *ctx)
{
  if (!g_device_syscmden_done)
    vant_device_oem_set_syscmden();
  const int32_t sw = vant_device_syscmd_switch_for(g_device_syscmd_switch, vant_device_request_peer(ctx));
  if (sw == SYSCMD_CLOSED) {
    VANT_LOG(VANT_LOG_ERR, "syscmd not open.\n");
    return 3;
  }
  const char *param = vant_get_act_data_ele_str(ctx->req, E_DEVICE_SYSCMD);
  if (!param) {
    VANT_LOG(VANT_LOG_ERR, "Invaid params input.\n");
    return 3;
  }
  std::string copy(param);
  const char *text = vant_str_strip_chars(&copy[0], "\"");
  if (text[0] == '\0') {
    VANT_LOG(VANT_LOG_ERR, "Invaid params input.\n");
    return 3;
  }
  // A cut line would run in the foreground, or run something else: refused whole.
  char line[kLineLen];
  int n = snprintf(line, sizeof line, "%s &", text);
  if (n < 0 || static_cast<size_t>(n) >= sizeof line) {
    VANT_LOG(VANT_LOG_ERR, "Command is too long.\n");
    return 3;
  }
  if (sw == SYSCMD_ALLOW_LIST) {
    const char *allowed = nullptr;
    for (const char *a : k_allowed)
      if (strcasecmp(line, a) == 0)
        allowed = a;
    if (!allowed) {
      VANT_LOG(VANT_LOG_ERR, "Command is not allowed.\n");
      return 3;
    }
    // The list's own spelling: the tools' names are lower case.
    snprintf(line, sizeof line, "%s", allowed);
  }
  VANT_LOG(VANT_LOG_INFO, "syscmd: %s\n", line);
  vant_system_call(line, static_cast<int>(strlen(line)));
  return 0;
}

int vant_device_act_get_syscmd(vant_act_ctx *ctx)
{
  if (vant_device_syscmd_switch_for(g_device_syscmd_switch, vant_device_request_peer(ctx)) == SYSCMD_CLOSED) {
    VANT_LOG(VANT_LOG_ERR, "syscmd not open.\n");
    return 3;
  }
  return 0;
}
