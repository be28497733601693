// The signal step of the network information query and the conversion of a received signal
// strength into the +CSQ range.
#include "vant_log.h"
#include "vant_network_pal.h"
#include "vant_network_pal_internal.h"

// u is the signal level's magnitude, since callers negate it. Mode 0 maps 52…112 linearly and
// rounds: 112 gives 1.6148 × 31/100 + 0.5 ≈ 1.0 → 1, and 52 gives 31; below 52 gives 31, 125 gives
// 99 and anything else 0. Mode 1 maps 26…115: 90 gives 65.88 × 191/100 + 0.5 ≈ 126.3 → 126; below
// 26 gives 191, 125 gives 199 and anything else 0.
uint8_t vant_network_pal_rssi_to_csq(uint16_t u, int scale, int mode)
{
  double v;
  if (mode == 1) {
    if (u >= 26 && u <= 115)
      v = (113.0 + u * -0.5235602094240838) * scale / 100.0 + 0.5;
    else
      return u < 26 ? 191 : u == 125 ? 199 : 0;
  } else {
    if (u >= 52 && u <= 112)
      v = (182.26 + u * -1.6129032258064515) * scale / 100.0 + 0.5;
    else
      return u < 52 ? 31 : u == 125 ? 99 : 0;
  }
  // Negative results clamp to 0 before the cast, which truncates.
  return uint8_t(static_cast<unsigned>(v < 0 ? 0 : v));
}

void vant_network_signal_step(vant_network_info *info)
{
  vant_signal_info &s = info->signal;
  // These defaults stay when the query fails or no technology reports the value.
  s.csq_rssi = 99;
  s.csq_ber = 99;
  s.rscp_index = 255;
  s.ecno_index = 255;
  s.gsm_rssi = 255;
  s.gsm_reserved = 99;
  s.lte_rsrq = 255;
  s.lte_rsrp = 255;
  s.nr_value1 = s.nr_value2 = s.nr_value3 = 255;

  nas_get_sig_info_resp_msg_v01 resp{};
  int rc = vant_nas_send(QMI_NAS_GET_SIG_INFO_REQ_MSG_V01, nullptr, 0, &resp, sizeof resp,
                         VANT_NAS_TIMEOUT_MS);
  if (rc != QMI_NO_ERR) {
    VANT_LOG(VANT_LOG_ERR, "queries the signal strength information failed, qmi_err is %d \n", rc);
  } else {
    // The value the CSQ comes from: GSM, then WCDMA, then LTE (the later one wins). CDMA and
    // HDR values have no CSQ form, so they leave it at 99.
    int32_t selected = 99;
    bool any = false;
    if (resp.cdma_sig_info_valid) {
      s.cdma_present = 1;
      s.cdma_rssi = resp.cdma_sig_info.rssi;
      s.cdma_ecio = resp.cdma_sig_info.ecio;
    }
    if (resp.hdr_sig_info_valid) {
      s.hdr_present = 1;
      s.hdr_rssi = resp.hdr_sig_info.rssi;
      s.hdr_ecio = resp.hdr_sig_info.ecio;
      s.hdr_sinr = resp.hdr_sig_info.sinr;
    }
    if (resp.gsm_sig_info_valid) {
      s.gsm_present = 1;
      s.gsm_rssi = resp.gsm_sig_info;
      selected = s.gsm_rssi;
      any = true;
    }
    if (resp.wcdma_sig_info_valid) {
      s.wcdma_present = 1;
      s.wcdma_rssi = resp.wcdma_sig_info.rssi;
      s.wcdma_ecio = resp.wcdma_sig_info.ecio;
      selected = s.wcdma_rssi;
      any = true;
      float ecio = s.wcdma_ecio;
      // Ec/Io from −24 to 0 maps to 2·ecio + 49, so −10 gives 29; below −24 gives 0 and above 0
      // gives 255. The RSCP index is taken from the WCDMA RSSI: −80 gives 41, below −120 gives 0
      // and above −25 gives 255.
      s.ecno_index = ecio < -24 ? 0 : ecio <= 0 ? int32_t(2.0f * ecio + 49.0f) : 255;
      int32_t rssi = s.wcdma_rssi;
      s.rscp_index = rssi < -120 ? 0 : rssi <= -25 ? rssi + 121 : 255;
    }
    if (resp.lte_sig_info_valid) {
      s.lte_present = 1;
      s.lte_rssi = resp.lte_sig_info.rssi;
      s.lte_rsrq = resp.lte_sig_info.rsrq;
      s.lte_rsrp = resp.lte_sig_info.rsrp;
      s.lte_snr = resp.lte_sig_info.snr;
      selected = s.lte_rssi;
      any = true;
    }
    if (resp.tdscdma_sig_info_valid) {
      s.tdscdma_present = 1;
      s.tdscdma_rssi = int16_t(resp.tdscdma_sig_info.rssi);
      s.tdscdma_rscp = int16_t(resp.tdscdma_sig_info.rscp);
      s.tdscdma_ecio = int16_t(resp.tdscdma_sig_info.ecio);
      // A TD-SCDMA report overrides the rest: its RSCP, negated, goes through mode 1 with scale
      // 191, so −90 gives 126.
      s.csq_rssi = vant_network_pal_rssi_to_csq(uint16_t(-int32_t(s.tdscdma_rscp)), 191, 1);
    } else {
      VANT_LOG(VANT_LOG_DEBUG, "currently,QMI_NAS_GET_SIG_INFO_REQ_MSG_V01 don;t work in x62 \n");
      // Otherwise the last of GSM, WCDMA and LTE goes through mode 0 with scale 31: an LTE RSSI of
      // −80 gives 53.23 × 0.31 + 0.5 ≈ 17.0 → 17. With none of them, csq_rssi stays 99.
      if (any)
        s.csq_rssi = vant_network_pal_rssi_to_csq(uint16_t(-selected), 31, 0);
    }
  }

  // The error rate is asked for separately, whatever the first request did. csq_ber stays 99 on
  // failure or when no GSM rate is reported.
  nas_get_err_rate_resp_msg_v01 ber{};
  rc = vant_nas_send(QMI_NAS_GET_ERR_RATE_REQ_MSG_V01, nullptr, 0, &ber, sizeof ber,
                     VANT_NAS_TIMEOUT_MS);
  if (rc != QMI_NO_ERR)
    VANT_LOG(VANT_LOG_ERR, "queries the gsm ber fail, qmi_err is %d \n", rc);
  else if (ber.gsm_bit_err_rate_valid)
    s.csq_ber = ber.gsm_bit_err_rate;
}
