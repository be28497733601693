// Hands the application processor's version to the modem at start-up.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "qmi_dms_v01.h"
#include "vant_device_pal.h"
#include "vant_device_pal_internal.h"

int odm_set_app_version_to_modem(const char *path, int len)
{
  FILE *f = path ? fopen(path, "re") : nullptr;
  if (!f)
    return -1;
  size_t keep = static_cast<size_t>(std::clamp(len, 0, QMI_DMS_AP_SW_VERSION_MAX_V01 - 1));
  int result = -1;  // the file held nothing
  char piece[32];
  // A line longer than the buffer is sent in pieces of 31 characters.
  while (fgets(piece, sizeof piece, f)) {
    size_t n = strlen(piece);
    if (n > 0 && piece[n - 1] == '\n')
      piece[n - 1] = '\0';
    dms_set_ap_sw_version_req_msg_v01 req{};
    strncpy(req.ap_sw_version, piece, keep);

    if (vant_qmi_dms_init() != 0) {
      fclose(f);
      return 1;
    }
    dms_basic_resp_msg_v01 resp{};
    int rc = vant_dms_send(QMI_DMS_SET_AP_SW_VERSION_REQ_V01, &req, sizeof req, &resp,
                           sizeof resp, VANT_DMS_AP_VERSION_TIMEOUT_MS);
    if (rc != QMI_NO_ERR) {
      fprintf(stderr, "I:[%s]%s:qmi send request failed, ret=%d.\n", __func__, __func__, rc);
      result = rc;
      continue;
    }
    result = resp.resp.result == QMI_RESULT_SUCCESS_V01 ? 0 : -1;
  }
  fclose(f);
  return result;
}
