// The ping diagnosis: three runs of ping (IPv4) or ping6 (IPv6) against a checked address; the
// third run decides. The programs run from an argument vector, so the address is never shell text.
#include <arpa/inet.h>

#include <cstring>
#include <string>

#include "vant_act.h"
#include "vant_ip_addr.h"
#include "vant_log.h"
#include "vant_network_internal.h"
#include "vant_shell.h"

namespace {

constexpr int kRuns = 3;

// The address inside its required double quotes, if it is one of the mode's family.
bool unquote_address(const char *param, bool v6, std::string &out)
{
  if (vant_check_quoted_string(param) != 0)
    return false;
  out.assign(param + 1, strlen(param) - 2);
  return (v6 ? vant_is_ipv6_addr(out.c_str()) : vant_is_ipv4_addr(out.c_str())) == 1;
}

// The setting's target for mode 0 without an address; it must still be an IPv4 address.
bool default_target(std::string &out)
{
  char text[INET_ADDRSTRLEN + 1] = {};
  int n = vant_dm_read(&g_network.dm, NETWORK_DATA_PING_TARGET_ID, text, sizeof text - 1);
  out = n > 0 ? text : VANT_NETWORK_PING_DEFAULT_TARGET;
  return vant_is_ipv4_addr(out.c_str()) == 1;
}

}  // namespace

int vant_network_ping(vant_act_ctx *ctx)
{
  int32_t mode = 0;
  const vant_act_data *req = ctx ? ctx->req : nullptr;
  if (vant_get_act_data_ele_int32(req, E_NW_PING_MODE, &mode) != 0) {
    VANT_LOG(VANT_LOG_ERR, "GTPING:get ping mode faild!\n");
    return 3;
  }
  if (mode != 0 && mode != 1) {
    VANT_LOG(VANT_LOG_ERR, "GTPING:ERROR mode!\n");
    return 3;
  }
  std::string target;
  const char *param = vant_get_act_data_ele_str(req, E_NW_PING_ADDR);
  if (param) {
    if (!unquote_address(param, mode == 1, target)) {
      VANT_LOG(VANT_LOG_ERR, "GTPING: ip name faild!\n");
      return 3;
    }
  } else if (mode == 1) {
    VANT_LOG(VANT_LOG_ERR, "GTPING: IPV6 addr is NULL!\n");
    return 3;
  } else if (!default_target(target)) {
    VANT_LOG(VANT_LOG_ERR, "GTPING: default target is not an IPv4 address\n");
    return 3;
  }

  const char *v4[] = {"ping", "-4", "-c", "2", "-W", "3", target.c_str(), nullptr};
  const char *v6[] = {"ping6", "-c", "2", "-W", "3", target.c_str(), nullptr};
  const char *const *argv = mode == 0 ? v4 : v6;
  std::string shown;
  for (const char *const *a = argv; *a; a++)
    shown += (shown.empty() ? "" : " ") + std::string(*a);
  VANT_LOG(VANT_LOG_INFO, "GTPING:>>>ping cmd:%s>>>\r\n", shown.c_str());

  int status = -1;
  for (int i = 0; i < kRuns; i++) {
    status = vant_spawn_wait(argv, true);
    VANT_LOG(VANT_LOG_INFO, "GTPING:>>>ping status:%d>>>\r\n", status);
  }
  vant_act_rsp_msg *rsp = vant_network_new_rsp(ctx, 1, 1);
  if (!rsp)
    return 1;
  return vant_add_act_data_ele_int32(rsp, 0, E_NW_PING_RESULT, status == 0 ? 1 : 0);
}
