// Operating mode of the modem and its band capabilities, which the network adapter builds its
// automatic band preference from.
#include <cstring>
#include <mutex>

#include "qmi_dms_v01.h"
#include "vant_device_pal.h"
#include "vant_device_pal_internal.h"
#include "vant_log.h"

namespace {

// Guards g_band_caps, so that a getter's copy never overlaps a refresh writing it.
std::mutex g_band_mu;
vant_band_capabilities g_band_caps;  // zero until the first refresh

}  // namespace

// Sends the mode only when it lies in 0..DMS_OP_MODE_CAMP_ONLY_V01. It returns 3 for an
// out-of-range mode without sending, the transport code when sending fails, -1 when the modem
// refuses, and 0 otherwise.
int vant_qmi_dms_set_operationg_mode(int mode)
{
  // Compared unsigned: negative modes are out of range as well.
  if (static_cast<unsigned>(mode) > DMS_OP_MODE_CAMP_ONLY_V01) {
    VANT_LOG(VANT_LOG_ERR, "operating_mode is error\r\n");
    return 3;
  }
  dms_set_operating_mode_req_msg_v01 req{};
  req.operating_mode = static_cast<uint32_t>(mode);
  dms_basic_resp_msg_v01 resp{};
  int rc = vant_dms_send(QMI_DMS_SET_OPERATING_MODE_REQ_V01, &req, sizeof req, &resp, sizeof resp,
                         VANT_DMS_TIMEOUT_MS);
  if (rc != QMI_NO_ERR) {
    VANT_LOG(VANT_LOG_ERR, "qmi send message fail error:%d\r\n", resp.resp.error);
    return rc;
  }
  if (resp.resp.result != QMI_RESULT_SUCCESS_V01) {
    VANT_LOG(VANT_LOG_ERR, "operating mode set invaild\r\n");
    return -1;
  }
  return 0;
}

// Folds every failure of the call above, including the out-of-range 3, into -1.
int vant_device_pal_set_operating_mode(int mode)
{
  if (vant_qmi_dms_set_operationg_mode(mode) != 0) {
    VANT_LOG(VANT_LOG_ERR, "Error, dms set operation mode \r\n");
    return -1;
  }
  return 0;
}

// *mode is written only after both the transport and the modem's result succeed, so on any failure
// it keeps the caller's value.
int vant_device_pal_get_operating_mode(int32_t *mode)
{
  if (!mode) {
    VANT_LOG(VANT_LOG_ERR, "Error, param pointer is NULL\r\n");
    return -1;
  }
  dms_get_operating_mode_resp_msg_v01 resp{};
  int rc = vant_dms_send(QMI_DMS_GET_OPERATING_MODE_REQ_V01, nullptr, 0, &resp, sizeof resp,
                         VANT_DMS_TIMEOUT_MS);
  if (rc != QMI_NO_ERR) {
    VANT_LOG(VANT_LOG_ERR, "qmi send message fail error:%d\r\n", resp.resp.error);
    VANT_LOG(VANT_LOG_ERR, "Error, dms get operation mode\r\n");
    return -1;
  }
  if (resp.resp.result != QMI_RESULT_SUCCESS_V01) {
    VANT_LOG(VANT_LOG_ERR, "operating mode info is invaild\r\n");
    return -1;
  }
  *mode = static_cast<int32_t>(resp.operating_mode);
  return 0;
}

// Asks the modem for its bands and replaces the cached record only on full success. On failure it
// returns the transport code or -1, and the earlier record stays.
int vant_qmi_dms_get_band_capabilities_init(void)
{
  VANT_LOG(VANT_LOG_WARN, "ENTER vant_qmi_dms_get_band_capabilities\r\n");
  dms_placeholder_req_msg_v01 req{};
  dms_get_band_capability_resp_msg_v01 resp{};
  int rc = vant_dms_send(QMI_DMS_GET_BAND_CAPABILITY_REQ_V01, &req, sizeof req, &resp,
                         sizeof resp, VANT_DMS_TIMEOUT_MS);
  if (rc != QMI_NO_ERR) {
    VANT_LOG(VANT_LOG_WARN, "qmi send message fail error:%d\r\n", resp.resp.error);
    return rc;
  }
  if (resp.resp.result != QMI_RESULT_SUCCESS_V01) {
    VANT_LOG(VANT_LOG_WARN, "bandmask info is invaild\r\n");
    return -1;
  }

  // The record is built locally first, so the shared one changes in a single locked copy.
  vant_band_capabilities caps{};
  VANT_LOG(VANT_LOG_WARN, "qmi default umts band mask is %llu\r\n",
           static_cast<unsigned long long>(resp.band_capability));
  VANT_LOG(VANT_LOG_WARN, "qmi default lte band mask is %llu\r\n",
           static_cast<unsigned long long>(resp.lte_band_capability));
  caps.band_capability = resp.band_capability;
  if (resp.supported_lte_bands_valid == 1) {
    // A length above the array's capacity is clamped, so the loop never reads past
    // supported_lte_bands.
    uint32_t count = resp.supported_lte_bands_len;
    if (count > QMI_DMS_LTE_BANDS_MAX_V01)
      count = QMI_DMS_LTE_BANDS_MAX_V01;
    for (uint32_t i = 0; i < count; i++) {
      int band = resp.supported_lte_bands[i];
      VANT_LOG(VANT_LOG_WARN, "default lte band[%d]  is %d\r\n", static_cast<int>(i), band);
      // Only bands 1 to 256 fit into the four 64-bit words; any other band is skipped.
      if (band < 1 || band > 256)
        continue;
      // Band n sets bit (n-1)%64 of word (n-1)/64. For example, band 66 gives bit 1 of word 1
      // (0x2), while bands 1 and 3 give 0x1 and 0x4 in word 0, together 0x5.
      uint64_t bit = uint64_t(1) << ((band - 1) % 64);
      caps.lte_band[(band - 1) / 64] |= bit;
      // Only bands that fall in the first word are logged in detail.
      if (band <= 64) {
        VANT_LOG(VANT_LOG_WARN, "default lte test[%d] %d\r\n", static_cast<int>(i), band - 1);
        VANT_LOG(VANT_LOG_WARN, "default lte test2[%d] %d\r\n", static_cast<int>(i),
                 static_cast<int>(static_cast<uint32_t>(bit)));
        VANT_LOG(VANT_LOG_WARN, "default lte bandmask[%d]  is %llu\r\n", static_cast<int>(i),
                 static_cast<unsigned long long>(caps.lte_band[0]));
      }
    }
  }
  // Readers never see a half-filled record.
  std::lock_guard<std::mutex> lock(g_band_mu);
  g_band_caps = caps;
  return 0;
}

// Returns 3 for a null pointer. Otherwise it copies the cached record under the lock, which is all
// zero if no refresh has succeeded yet.
int vant_device_pal_get_band_capabilities(vant_band_capabilities *caps)
{
  VANT_LOG(VANT_LOG_WARN, "ENTER vant_qmi_dms_get_band_capabilities\r\n");
  if (!caps)
    return 3;
  std::lock_guard<std::mutex> lock(g_band_mu);
  *caps = g_band_caps;
  return 0;
}
