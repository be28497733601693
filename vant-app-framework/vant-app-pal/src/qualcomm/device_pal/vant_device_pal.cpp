// The adapter's life cycle and its device event list: the modem's operating-mode reports become
// device event 1 for the device module. Also the requests it passes on to the m2m adapter.
#include "vant_device_pal.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "qmi_dms_v01.h"
#include "vant_device_pal_internal.h"
#include "vant_log.h"
#include "vant_m2m_pal.h"

namespace {

// The NV item path shared by the MAC address getter and setter. Both go through the m2m adapter.
const char kMacAddrNv[] = "/nv/item_files/odm/mac_addr";

// Nodes are appended by vant_device_pal_event_register, so events reach callbacks in registration
// order. Deinit clears the list.
safe_list g_event_list;  // vant_pal_event_node records

// Registered in vant_device_pal_init as a DMS indication callback. ind is the decoded copy made by
// vant_qmi_dms_ind_handler, which frees it after the last callback.
void vant_device_pal_msg_cb(uint32_t msg_id, void *ind, uint32_t)
{
  VANT_LOG(VANT_LOG_INFO, "Info, dms qmi indication msg_id:%d\n", static_cast<int>(msg_id));
  if (msg_id != QMI_DMS_EVENT_REPORT_IND_V01) {
    VANT_LOG(VANT_LOG_ERR, "Info, unknown the indication msg_id: %d\n", static_cast<int>(msg_id));
    return;
  }
  auto *report = static_cast<const dms_event_report_ind_msg_v01 *>(ind);
  // A report without a mode still posts event 1, with no data and length 0, so subscribers still
  // learn of the report.
  if (report->operating_mode_valid != 1) {
    VANT_LOG(VANT_LOG_ERR, "Error,dms_event_report_ind_msg_v01\r\n");
    vant_pal_post_event(&g_event_list, VANT_DEVICE_PAL_EVENT_OPERATING_MODE, nullptr, 0);
    return;
  }
  // The mode goes to its own heap block because ind is freed once the callbacks return.
  auto *mode = static_cast<int32_t *>(malloc(sizeof(int32_t)));
  if (!mode) {
    VANT_LOG(VANT_LOG_ERR, "Error, VANT_MALLOC event_data\n");
    return;
  }
  *mode = static_cast<int32_t>(report->operating_mode);
  // Calls every callback in list order, then frees the mode.
  vant_pal_post_event(&g_event_list, VANT_DEVICE_PAL_EVENT_OPERATING_MODE, mode, sizeof *mode);
}

}  // namespace

int vant_device_pal_init(void)
{
  if (vant_qmi_dms_init() != 0) {
    VANT_LOG(VANT_LOG_ERR, "Error, vant_qmi_dms_init failed\n");
    return -1;
  }
  // An m2m failure is only logged. Init still succeeds, because only the DMS client is required.
  int rc = vant_m2m_pal_init();
  if (rc != 0)
    VANT_LOG(VANT_LOG_ERR, "vant_m2m_pal_init falid:ret=%d\n", rc);
  // Registering the same callback again returns 0 without adding it, so an init after a deinit
  // does not deliver each report twice.
  if (vant_qmi_dms_msg_register(vant_device_pal_msg_cb) != 0) {
    VANT_LOG(VANT_LOG_ERR, "Error, register qmi device msg\n");
    return -1;
  }
  VANT_LOG(VANT_LOG_INFO, "device_pal_init OK\r\n");
  return 0;
}

void vant_device_pal_deinit(void)
{
  // The client is released before the list is cleared.
  vant_qmi_dms_exit();
  vant_pal_event_list_clear(&g_event_list);
}

void vant_device_usb_pal_deinit(void)
{
  vant_device_pal_deinit();
}

int vant_device_pal_event_register(vant_pal_event_cb cb, int32_t user)
{
  if (!cb) {
    VANT_LOG(VANT_LOG_ERR, "Error, callback pointer is NULL\n");
    return -1;
  }
  // The user value is handed back to the callback with every event.
  auto *node = static_cast<vant_pal_event_node *>(calloc(1, sizeof(vant_pal_event_node)));
  if (!node) {
    VANT_LOG(VANT_LOG_ERR, "Error, VANT_MALLOC new event node\n");
    return -1;
  }
  node->cb = cb;
  node->user = user;
  safe_list_push_tail(&g_event_list, node);
  return 0;
}

int vant_device_pal_event_unregister(vant_pal_event_cb cb)
{
  if (!cb) {
    VANT_LOG(VANT_LOG_ERR, "Error, callback pointer is NULL\n");
    return -1;
  }
  return vant_pal_event_unregister(&g_event_list, cb) == 0 ? 0 : -1;
}

int vant_device_pal_get_mac_addr(char *buf, int size)
{
  if (!buf) {
    VANT_LOG(VANT_LOG_ERR, "Error, param pointer is NULL\r\n");
    return -1;
  }
  char value[128] = {0};
  // len carries the 128-byte capacity into the read. The copy below uses whatever len holds
  // afterwards, capped at size.
  uint32_t len = sizeof value;
  int rc = vant_m2m_pal_read_nv_by_path(kMacAddrNv, value, &len, 0);
  if (rc < 0) {
    VANT_LOG(VANT_LOG_ERR, "con't read nv.");
    // A failed m2m read gives 7, not -1; -1 is kept for a missing buffer.
    return 7;
  }
  // With size 0 or less nothing is copied, yet the m2m result is still returned. No terminator is
  // written.
  if (size > 0)
    memcpy(buf, value, std::min(static_cast<size_t>(len), static_cast<size_t>(size)));
  return rc;
}

int vant_device_pal_set_mac_addr(const char *data, int len)
{
  // A length of 0 is accepted and written as an empty item.
  if (!data || len < 0) {
    VANT_LOG(VANT_LOG_ERR, "Error, param pointer is NULL\r\n");
    return -1;
  }
  int rc = vant_m2m_pal_write_nv_by_path(kMacAddrNv, data, static_cast<uint32_t>(len));
  if (rc < 0) {
    VANT_LOG(VANT_LOG_ERR, "con't write nv.");
    return 7;
  }
  return rc;
}

int vant_device_pal_set_dev_ser_num(const char *imei)
{
  if (!imei) {
    VANT_LOG(VANT_LOG_ERR, "Error, param pointer is NULL\n");
    return -1;
  }
  int rc = vant_m2m_pal_write_imei(imei, nullptr);
  if (rc < 0) {
    VANT_LOG(VANT_LOG_ERR, "con't write imei.\n");
    return 7;
  }
  return rc;
}

int vant_device_pal_backup_device_data(void)
{
  // Logs at error level on every call, then passes the m2m result through unchanged.
  VANT_LOG(VANT_LOG_ERR, "Enter vant_device_pal_backup_device_data \n");
  return vant_m2m_pal_backup_device_data();
}
