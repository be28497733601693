// The adapter's own NAS client, made when the first NR5G mode is set.
#include <unistd.h>

#include <cstring>

#include "qmi_client.h"
#include "qmi_nas_v01.h"
#include "vant_log.h"
#include "vant_misc_pal.h"
#include "vant_qmi_common.h"
#include "vant_shell.h"

namespace {

// Number of client init attempts, with a one-second sleep between them.
constexpr int kTries = 10;
constexpr unsigned kTimeoutMs = 3000;

// Null until the first successful init. vant_misc_nas_set_nr5g_mode creates it on demand, and it
// is then kept for later requests.
qmi_client_type g_nas_client = nullptr;
qmi_client_os_params g_os;

// Indications are only logged; no state is changed.
void vant_misc_qmi_ind_cb(qmi_client_type, unsigned int, void *, unsigned int, void *)
{
  VANT_LOG(VANT_LOG_DEBUG, "Misc pal qmi indication process\n");
}

}  // namespace

int vant_misc_client_init(void)
{
  // A second init is refused rather than replacing a live handle.
  if (g_nas_client) {
    VANT_LOG(VANT_LOG_ERR, "Misc client already initialized. Handle %p.\n", static_cast<void *>(g_nas_client));
    return -1;
  }
  qmi_idl_service_object_type svc =
      nas_get_service_object_internal_v01(NAS_V01_IDL_MAJOR_VERS, NAS_V01_IDL_MINOR_VERS, NAS_V01_IDL_TOOL_VERS);
  if (!svc) {
    VANT_LOG(VANT_LOG_ERR, "Network service object(nas) not available.\n");
    return -1;
  }
  int rc = 0;
  for (int i = 0; i < kTries; i++) {
    // The OS parameters are cleared before each attempt so that nothing carries over from a failed
    // one.
    memset(&g_os, 0, sizeof g_os);
    rc = qmi_client_init_instance(svc, QMI_CLIENT_INSTANCE_ANY, vant_misc_qmi_ind_cb, nullptr, &g_os, kTimeoutMs,
                                  &g_nas_client);
    if (rc == QMI_NO_ERR) {
      VANT_LOG(VANT_LOG_INFO, "Misc client inited success, handle %p\n", static_cast<void *>(g_nas_client));
      return 0;
    }
    VANT_LOG(VANT_LOG_ERR, "Failed to init Misc qmi client, error code: %d,%d.\n", rc, i);
    // A partly made handle is released and nulled, so the next attempt and the guard above start
    // clean.
    if (g_nas_client) {
      qmi_client_release(g_nas_client);
      g_nas_client = nullptr;
    }
    sleep(1);
  }
  VANT_LOG(VANT_LOG_ERR, "Failed to init Misc qmi client, error code: %d.\n", rc);
  // After all attempts fail, the failure is also written to the kernel log through a shell
  // command.
  const char kmsg[] = "echo vant:misc qmi inited ERROR > /dev/kmsg";
  vant_system_call(kmsg, static_cast<int>(strlen(kmsg)));
  return -1;
}

int vant_misc_nas_set_nr5g_mode(uint32_t mode)
{
  // Initialises the client lazily. If init fails, the request is not sent.
  if (!g_nas_client && vant_misc_client_init() != 0)
    return -1;
  nas_set_system_selection_preference_req_msg_v01 req;
  memset(&req, 0, sizeof req);
  // Only the NR5G disable mode is marked valid; every other field stays zero from the memset.
  req.pref.nr5g_disable_mode_valid = 1;
  req.pref.nr5g_disable_mode = mode;
  nas_basic_resp_msg_v01 resp;
  memset(&resp, 0, sizeof resp);
  int rc = qmi_client_send_msg_sync(g_nas_client, QMI_NAS_SET_SYSTEM_SELECTION_PREFERENCE_REQ_MSG_V01, &req,
                                    sizeof req, &resp, sizeof resp, kTimeoutMs);
  // The QMI transport code and the response result are both checked, and folded into 0 or -1.
  return vantQmi_CheckResponse("QMI_NAS_SET_SYSTEM_SELECTION_PREFERENCE_REQ_MSG_V01", rc, resp.resp) == 0 ? 0 : -1;
}
