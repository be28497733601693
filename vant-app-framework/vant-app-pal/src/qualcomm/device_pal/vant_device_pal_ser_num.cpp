// IMEI and SVN of the modem (DMS serial numbers), published in /tmp for other processes.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qmi_dms_v01.h"
#include "vant_device_data.h"
#include "vant_device_pal.h"
#include "vant_device_pal_internal.h"
#include "vant_pal_tmp_file.h"
#include "vant_log.h"

namespace {

// The modem gives the SVN as hexadecimal text; the record holds two decimal digits. A text that
// is no number or a value above 99 cannot be shown and counts as no SVN.
bool svn_from_hex(const char *text, size_t field, char (&svn)[VANT_DEVICE_SVN_TEXT_LEN])
{
  char digits[QMI_DMS_IMEISV_MAX_V01 + 1] = {0};
  memcpy(digits, text, strnlen(text, std::min(field, sizeof digits - 1)));
  char *end = nullptr;
  unsigned long v = strtoul(digits, &end, 16);
  if (end == digits || *end != '\0' || v > 99)
    return false;
  snprintf(svn, sizeof svn, v < 10 ? "0%lu" : "%lu", v);
  return true;
}

// The two characters after the last point of the revision, when it has one.
void svn_from_revision(char (&svn)[VANT_DEVICE_SVN_TEXT_LEN])
{
  char rev[32] = {0};
  if (vant_qmi_dms_get_device_rev_id(rev, sizeof rev) != 0 || rev[0] == '\0')
    return;
  const char *point = strrchr(rev, '.');
  if (point)
    strncpy(svn, point + 1, sizeof svn - 1);
}

}  // namespace

int vant_device_pal_get_dev_ser_num(vant_device_ser_num *sn)
{
  if (!sn) {
    VANT_LOG(VANT_LOG_ERR, "Error, param pointer is NULL\n");
    return 3;
  }
  dms_get_device_serial_numbers_resp_msg_v01 resp{};
  int rc = vant_dms_send(QMI_DMS_GET_DEVICE_SERIAL_NUMBERS_REQ_V01, nullptr, 0, &resp, sizeof resp,
                         VANT_DMS_TIMEOUT_MS);
  if (rc != QMI_NO_ERR || resp.resp.result != QMI_RESULT_SUCCESS_V01) {
    // Neither a lost nor a refused answer touches the caller's values or the files.
    VANT_LOG(VANT_LOG_ERR, "send message False erorr:%d\r\n", resp.resp.error);
    VANT_LOG(VANT_LOG_ERR, "Error, dms get device serial number\r\n");
    return -1;
  }

  char new_imei[VANT_DEVICE_IMEI_TEXT_LEN] = {0};
  char new_svn[VANT_DEVICE_SVN_TEXT_LEN] = {0};
  if (resp.imei_valid == 1) {
    memcpy(new_imei, resp.imei, strnlen(resp.imei, sizeof new_imei - 1));
    VANT_LOG(VANT_LOG_WARN, "IMEI: %s", new_imei);
  } else {
    VANT_LOG(VANT_LOG_ERR, " imei info not valid\r\n");
  }
  if (resp.imeisv_svn_valid != 1 ||
      !svn_from_hex(resp.imeisv_svn, sizeof resp.imeisv_svn, new_svn))
    VANT_LOG(VANT_LOG_ERR, " svn info not valid\r\n");
  if (new_svn[0] == '\0')
    svn_from_revision(new_svn);

  memcpy(sn->imei, new_imei, sizeof sn->imei);
  memcpy(sn->svn, new_svn, sizeof sn->svn);
  if (sn->imei[0] != '\0')
    vant_pal_write_tmp_file("/tmp/imei", sn->imei, sizeof sn->imei);
  if (sn->svn[0] != '\0')
    vant_pal_write_tmp_file("/tmp/imei_svn", sn->svn, sizeof sn->svn);
  return 0;
}
