// AGPS server, SUPL version and certificates.
#include <arpa/inet.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

#include "vant_act.h"
#include "vant_gnss_internal.h"
#include "vant_gnss_pal.h"
#include "vant_gnss_rsp.h"
#include "vant_log.h"
#include "vant_m2m_pal.h"
#include "vant_module.h"
#include "vant_module_data_mode.h"

namespace {

constexpr int32_t kCertTimeoutSeconds = 12;

uint32_t g_cert_mask = 0;  // bit i: certificate i injected

// What +GTGPSCERT announced for an upload, kept with its data-mode session (the session's user
// value) so that no other client's command can change it; the session's end releases it.
struct supl_cert_upload {
  int32_t ctrl;
  int32_t id;
  int32_t len;
};

// "%s:%d" of host and port into text (65 bytes); false when it would be longer than 64.
bool server_text(const char *host, int port, char (&text)[VANT_GNSS_SERVER_TEXT_MAX + 1])
{
  int n = snprintf(text, sizeof text, "%s:%d", host, port);
  if (n < 0 || n > VANT_GNSS_SERVER_TEXT_MAX) {
    VANT_LOG(VANT_LOG_ERR, "agps server text too long: %d\n", n);
    return false;
  }
  return true;
}

// The engine's server text kept as the stored one; one too long to store, or one the store
// refuses, is not kept (the next query tries again).
void store_server_text(const char *host, int port)
{
  char text[VANT_GNSS_SERVER_TEXT_MAX + 1];
  if (!server_text(host, port, text))
    return;
  const vant_dm_write_item item = {GNSS_DATA_AGPS_ADDR_AND_PORT_ID, text, int32_t(strlen(text))};
  if (vant_gnss_store_setting(&item, 1, nullptr) != 0)
    VANT_LOG(VANT_LOG_ERR, "GNSS save agps addr failed.\n");
}

// A mask the store has no value for is the empty one in effect; it is stored as such before a
// change, so that a change the engine refuses can be put back.
int store_mask_in_effect()
{
  uint32_t stored = 0;
  if (vant_dm_read(&g_gnss_dm, GNSS_DATA_CERT_MASK_ID, &stored, sizeof stored) > 0)
    return 0;
  const vant_dm_write_item item = {GNSS_DATA_CERT_MASK_ID, &g_cert_mask, sizeof g_cert_mask};
  return vant_gnss_store_setting(&item, 1, nullptr);
}

}  // namespace

int vant_gnss_write_agps_server_nv(const char *text)
{
  if (vant_m2m_pal_write_nv_by_nvid(1, VANT_GNSS_NV_AGPS_SERVER, text, uint32_t(strlen(text))) != 0) {
    VANT_LOG(VANT_LOG_ERR, "Init GNSS agps server failed.\n");
    return -1;
  }
  return 0;
}

int vant_gnss_set_agps_serv_by_nvid(const char *host, int port)
{
  char text[VANT_GNSS_SERVER_TEXT_MAX + 1];
  if (!server_text(host, port, text))
    return -1;
  const vant_dm_write_item item = {GNSS_DATA_AGPS_ADDR_AND_PORT_ID, text, int32_t(strlen(text))};
  return vant_gnss_store_setting(&item, 1, [&] { return vant_gnss_write_agps_server_nv(text); });
}

int vant_gnss_write_supl_cert_ctrl(uint8_t ctrl)
{
  if (vant_m2m_pal_write_nv_by_nvid(1, VANT_GNSS_NV_SUPL_CERT_CTRL, &ctrl, 1) != 0) {
    VANT_LOG(VANT_LOG_ERR, "Init GNSS supl cert control failed.\n");
    return -1;
  }
  return 0;
}

int vant_gnss_write_supl_version_nv(int32_t version_id)
{
  const uint8_t v1[4] = {0x00, 0x00, 0x02, 0x00};
  const uint8_t other[4] = {0x00, 0x00, 0x01, 0x00};
  if (vant_m2m_pal_write_nv_by_nvid(1, VANT_GNSS_NV_SUPL_VERSION, version_id == 1 ? v1 : other, 4) != 0) {
    VANT_LOG(VANT_LOG_ERR, "Init GNSS supl version failed.\n");
    return -1;
  }
  return 0;
}

int vant_update_suplcert_info(int32_t ctrl, int32_t id, const std::function<int()> &engine)
{
  vant_load_suplcert_info();
  uint32_t mask = g_cert_mask;
  if (id >= 0 && id < 32) {
    if (ctrl)
      mask |= 1u << id;
    else
      mask &= ~(1u << id);
  }
  if (store_mask_in_effect() != 0)
    return -1;
  const vant_dm_write_item item = {GNSS_DATA_CERT_MASK_ID, &mask, sizeof mask};
  return vant_gnss_store_setting(&item, 1, [&] {
    if (engine() != 0)
      return -1;
    g_cert_mask = mask;
    return 0;
  });
}

void vant_load_suplcert_info(void)
{
  uint32_t mask = 0;
  if (vant_dm_read(&g_gnss_dm, GNSS_DATA_CERT_MASK_ID, &mask, sizeof mask) <= 0) {
    VANT_LOG(VANT_LOG_DEBUG, "GNSS get cert mask failed.\n");
    return;
  }
  g_cert_mask = mask;
}

int vant_gnss_is_ipv4_addr(const char *text)
{
  in_addr a;
  return text && inet_pton(AF_INET, text, &a) == 1 ? 1 : 0;
}

int vant_gnss_check_addr_type(const char *text, int len)
{
  if (!text || len <= 0 || !*text)
    return 0;
  int dots = 0;
  char last = '\0';
  for (int i = 0; i < len && text[i]; i++) {
    if (text[i] == '.')
      dots++;
    else
      last = text[i];
  }
  if (!last)
    return 0;  // dots only
  if (last >= '0' && last <= '9')
    return dots == 3 && vant_gnss_is_ipv4_addr(text) ? 1 : 0;
  return 2;
}

int vant_gnss_act_set_agps_serv(vant_act_ctx *ctx)
{
  if (vant_gnss_disabled() || !ctx->req)
    return -1;
  const char *addr = vant_get_act_data_ele_str(ctx->req, E_GNSS_AGPS_ADDR);
  int32_t port = 0;
  if (!addr || vant_gnss_req_int(ctx, E_GNSS_AGPS_PORT, &port) != 0)
    return -1;
  if (port < 1 || port > 65535 || !*addr)
    return -1;
  if (vant_gnss_check_addr_type(addr, int(strlen(addr))) == 0)
    return -1;
  // What cannot be stored whole is refused before the engine sees it.
  char text[VANT_GNSS_SERVER_TEXT_MAX + 1];
  if (!server_text(addr, port, text))
    return -1;
  const vant_dm_write_item item = {GNSS_DATA_AGPS_ADDR_AND_PORT_ID, text, int32_t(strlen(text))};
  return vant_gnss_store_setting(&item, 1,
                                 [&] { return vant_gnss_pal_SetAgpsServerAndPort(addr, port); });
}

int vant_gnss_app_GetAgpsServerAndPort(vant_act_ctx *ctx)
{
  if (vant_gnss_disabled())
    return -1;
  vant_act_rsp_msg *rsp = vant_gnss_new_rsp(ctx, 2);
  if (!rsp)
    return 1;
  char host[256] = {};
  int port = 255;
  int rc = vant_gnss_pal_GetAgpsServerAndPort(host, &port);
  if (rc != 0 || !host[0] || port == -1) {
    char stored[VANT_GNSS_SERVER_TEXT_MAX + 2] = {};
    if (vant_dm_read(&g_gnss_dm, GNSS_DATA_AGPS_ADDR_AND_PORT_ID, stored, sizeof stored - 1) <= 0) {
      VANT_LOG(VANT_LOG_ERR, "GNSS get agps addr from database failed again.\n");
      return -1;
    }
    const char *colon = strchr(stored, ':');
    port = colon ? atoi(colon + 1) : 0;
    size_t n = colon ? size_t(colon - stored) : strlen(stored);
    n = strcspn(stored, " ") < n ? strcspn(stored, " ") : n;
    memcpy(host, stored, n);
    host[n] = '\0';
    // What is stored is answered also when the modem's item or the store does not take it.
    vant_gnss_set_agps_serv_by_nvid(host, port);
  } else {
    store_server_text(host, port);
  }
  if (int add = vant_add_act_data_ele_str(rsp, 0, E_GNSS_AGPS_ADDR, host))
    return add;
  return vant_add_act_data_ele_int32(rsp, 0, E_GNSS_AGPS_PORT, port);
}

int32_t vant_supl_cert_process(void *user, int32_t status, uint8_t *data, int32_t len)
{
  // Called once, when the session ends.
  std::unique_ptr<supl_cert_upload> upload(static_cast<supl_cert_upload *>(user));
  if (!vant_module_get(VANT_GNSS_MODULE_ID)) {
    VANT_LOG(VANT_LOG_ERR, "can not find GNSS module\n");
    return -1;
  }
  if (status == VANT_DATA_MODE_TIMED_OUT)
    return VANT_DATA_MODE_TIMED_OUT;
  if (status != 0 || !upload)
    return -1;
  if (len != upload->len) {
    VANT_LOG(VANT_LOG_ERR, "input len not matched. data_buf_len: %d, supl_cert_len: %d\n", len,
             upload->len);
    return -1;
  }
  VANT_LOG(VANT_LOG_INFO, "inject certificate %d, %d bytes\n", upload->id, len);
  // The framework leaves the data mode with this result.
  return vant_update_suplcert_info(upload->ctrl, upload->id, [&] {
    return vant_gnss_pal_InjectSuplCertificate(uint8_t(upload->id), uint32_t(len), data);
  });
}

int vant_gnss_act_set_suplcert(vant_act_ctx *ctx)
{
  if (vant_gnss_disabled())
    return -1;
  int32_t ctrl = 0, id = 0, len = 0;
  if (vant_gnss_req_int(ctx, E_GNSS_CERT_CTRL, &ctrl) != 0)
    return -1;
  if (uint32_t(ctrl) > 1)
    return 3;
  if (vant_gnss_req_int(ctx, E_GNSS_CERT_ID, &id) != 0)
    return -1;
  if (id < 1 || id > 9)
    return 3;
  if (ctrl == 1) {
    if (vant_gnss_req_int(ctx, E_GNSS_CERT_LEN, &len) != 0)
      return -1;
    if (len < 1 || len > 2000)
      return 3;
  }
  if (ctrl == 0) {
    return vant_update_suplcert_info(0, id,
                                     [&] { return vant_gnss_pal_DeleteSuplCertificate(uint8_t(id)); });
  }
  // One upload at a time: while one waits for its bytes, the session refuses another (700).
  auto *upload = new supl_cert_upload{ctrl, id, len};
  int rc = vant_module_enter_at_data_mode(ctx, len, kCertTimeoutSeconds, vant_supl_cert_process, upload);
  if (rc != 0) {
    delete upload;
    if (rc == VANT_DATA_MODE_ALREADY)
      VANT_LOG(VANT_LOG_ERR, "a certificate upload is pending\n");
    return -1;
  }
  return 0;
}

int vant_gnss_act_get_suplcert(vant_act_ctx *ctx)
{
  if (vant_gnss_disabled())
    return -1;
  vant_load_suplcert_info();
  if (!g_cert_mask) {
    VANT_LOG(VANT_LOG_DEBUG, "No cert!\n");
    return 0;
  }
  vant_act_rsp_msg *rsp = vant_gnss_new_rsp(ctx, 1);
  if (!rsp)
    return 1;
  return vant_add_act_data_ele_int32(rsp, 0, E_GNSS_CERT_MASK, int32_t(g_cert_mask));
}
