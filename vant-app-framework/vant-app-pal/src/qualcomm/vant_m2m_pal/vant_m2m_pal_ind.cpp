// The m2m indications turned into m2m events, and the restart that a "+CFUN" report asks for.
#include <pthread.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "vant_abort.h"
#include "vant_log.h"
#include "vant_m2m_pal.h"
#include "vant_m2m_pal_internal.h"
#include "vant_shell.h"

// The device adapter sets the operating mode; weak so that this adapter links without it (the
// daemon links both).
int vant_device_pal_set_operating_mode(int mode) __attribute__((weak));

namespace {

// Passes the command with its length to vant_system_call and returns that call's result, which the
// restart thread hands back as its own return value.
int run(const char *cmd)
{
  return vant_system_call(cmd, static_cast<int>(strlen(cmd)));
}

// A one-byte event; false when the byte cannot be allocated.
bool post_byte(int32_t event, uint8_t value)
{
  // Ownership of the byte passes to vant_m2m_post_event, which frees it after the listeners have
  // run. On a failed allocation nothing is posted, and the caller stops handling the rest of the
  // indication.
  auto *data = static_cast<uint8_t *>(malloc(1));
  if (!data) {
    VANT_LOG(VANT_LOG_ERR, "Error, VANT_MALLOC event_data.\n");
    return false;
  }
  *data = value;
  VANT_LOG(VANT_LOG_INFO, "indicatin is %d.\n", event);
  vant_m2m_post_event(event, data, 1);
  return true;
}

// Called on the indication handler's thread, so the slow part of the restart (a half-second wait
// and the reboot write) runs on a detached thread and the handler returns at once. The kernel log
// records whether that thread could be created.
void start_cfun_reboot()
{
  VANT_LOG(VANT_LOG_INFO, "CFUN has been detected\n");
  // With autosleep off, the kernel does not suspend on its own while the restart thread is still
  // running; sync then flushes file system buffers before the module goes down.
  run("echo off > /sys/power/autosleep");
  sync();
  pthread_t thread;
  if (pthread_create(&thread, nullptr, vant_m2m_pal_cfun_reboot_thread, nullptr) == 0) {
    pthread_detach(thread);  // nobody waits for it: the module goes down with the restart
    run("echo \"cread cfun thread ok\" > /dev/kmsg");
  } else {
    run("echo \"cread cfun thread err\" > /dev/kmsg");
  }
}

// Each field whose valid flag is set becomes one event, in a fixed order: WMS, WDS profile,
// status, NMEA enable, the +CFUN check, attach status, then the second status. A failed one-byte
// allocation returns at once and skips every field after it.
void handle_event_report(qmi_client_type handle, void *buf, unsigned len)
{
  // Zero-initialised, so any field the decoder does not fill, valid flags included, reads as 0 and
  // is skipped below.
  vant_m2m_event_report_ind ind{};
  if (!buf) {
    VANT_LOG(VANT_LOG_ERR, "Indication message empty.\n");
    return;
  }
  VANT_LOG(VANT_LOG_INFO, "the ind len is %d\n", len);
  int rc = qmi_client_message_decode(handle, QMI_IDL_INDICATION, QMI_VANT_M2M_EVENT_REPORT_IND_V01,
                                     buf, len, &ind, sizeof ind);
  if (rc != QMI_NO_ERR) {
    VANT_LOG(VANT_LOG_ERR, "Error in decoding QMI_VANT_M2M_EVENT_REPORT_IND_V01, error = %i\n", rc);
    return;
  }
  VANT_LOG(VANT_LOG_INFO,
           "receive uim_select=%d, rmnet_act=%d, attach_status is %d,the struct size is %d\n",
           ind.uim_select, ind.rmnet_act, ind.attach_status, int(sizeof ind));

  if (ind.wms_event_valid) {
    // The whole record is handed to vant_m2m_post_event, which frees it once posted.
    auto *wms = static_cast<vant_m2m_wms_event *>(calloc(1, sizeof(vant_m2m_wms_event)));
    VANT_CHECK_ALLOC(wms);
    wms->event = ind.wms_event;
    wms->transaction_id = ind.wms_transaction_id;
    wms->as_id = ind.wms_as_id;
    vant_m2m_post_event(VANT_M2M_EVENT_WMS, wms, sizeof *wms);
  }
  if (ind.wds_profile_act_index_valid == 1) {
    auto *data = static_cast<uint8_t *>(malloc(1));
    if (!data) {
      VANT_LOG(VANT_LOG_ERR, "Error, VANT_MALLOC event_data.\n");
      return;
    }
    *data = ind.wds_profile_act_index;
    VANT_LOG(VANT_LOG_INFO, "reprtInd.wds_profile_act_index: %d.\n", ind.wds_profile_act_index);
    VANT_LOG(VANT_LOG_INFO, "indicatin is %d.\n", VANT_M2M_EVENT_WDS_PROFILE);
    // The semaphore is posted once per profile report, before the event itself. A thread waiting
    // on vant_m2m_profile_sem can therefore wake before the listeners have seen the profile index.
    sem_post(vant_m2m_profile_sem());
    vant_m2m_post_event(VANT_M2M_EVENT_WDS_PROFILE, data, 1);
  }
  if (ind.status_valid == 1 && !post_byte(VANT_M2M_EVENT_STATUS, ind.status))
    return;
  if (ind.nmea_output_enable_valid == 1 &&
      !post_byte(VANT_M2M_EVENT_NMEA_ENABLE, ind.nmea_output_enable))
    return;
  if (ind.unsol_at_valid == 1) {
    // One byte longer than the field and zero-filled, so the copy stays terminated even when the
    // modem fills every byte of unsol_at.
    char text[sizeof ind.unsol_at + 1] = {0};
    memcpy(text, ind.unsol_at, strnlen(ind.unsol_at, sizeof ind.unsol_at));
    VANT_LOG(VANT_LOG_INFO, "receive unsol atcmd: %s.\n", text);
    // A case-insensitive prefix test: "+CFUN: 1" and "+cfun" both start the restart, and any text
    // after the first five characters is ignored.
    if (strncasecmp(text, "+CFUN", 5) == 0)
      start_cfun_reboot();
  }
  if (ind.attach_status_valid == 1) {
    VANT_LOG(VANT_LOG_INFO, "receive attach status: %d.\n", ind.attach_status_valid);
    auto *data = static_cast<uint8_t *>(malloc(1));
    if (!data) {
      VANT_LOG(VANT_LOG_ERR, "Error, VANT_MALLOC event_data.\n");
      return;
    }
    *data = ind.attach_status;
    VANT_LOG(VANT_LOG_INFO, "indicatin is %d. attach status is %d\n", VANT_M2M_EVENT_NSA_STATUS,
             ind.attach_status);
    vant_m2m_post_event(VANT_M2M_EVENT_NSA_STATUS, data, 1);
  }
  // Reuses the status event number, so listeners cannot tell status2 apart from status.
  if (ind.status2_valid == 1)
    post_byte(VANT_M2M_EVENT_STATUS, ind.status2);
}

// Decodes into a temporary record, then copies it into a zeroed record with every count held to
// its field, and posts that copy.
void handle_nv_cfg_report(qmi_client_type handle, void *buf, unsigned len)
{
  if (!buf) {
    VANT_LOG(VANT_LOG_ERR, "Indication message empty.\n");
    return;
  }
  // Too large for the stack of the library's thread.
  std::unique_ptr<vant_m2m_nv_cfg_report> rep(new (std::nothrow) vant_m2m_nv_cfg_report());
  if (!rep) {
    VANT_LOG(VANT_LOG_ERR, "Error, VANT_MALLOC event_data.\n");
    return;
  }
  VANT_LOG(VANT_LOG_INFO, "the ind len is %d\n", len);
  int rc = qmi_client_message_decode(handle, QMI_IDL_INDICATION, QMI_VANT_M2M_NV_CFG_REPORT_IND_V01,
                                     buf, len, rep.get(), sizeof *rep);
  if (rc != QMI_NO_ERR) {
    VANT_LOG(VANT_LOG_ERR, "Error in decoding QMI_VANT_M2M_NV_CFG_REPORT_IND_V01, error = %i\n",
             rc);
    return;
  }
  // calloc zero-fills the record, so path bytes past the copied length are NUL, and so is every
  // entry at or beyond num_entries.
  auto *out = static_cast<vant_m2m_nv_cfg_report *>(calloc(1, sizeof(vant_m2m_nv_cfg_report)));
  if (!out) {
    VANT_LOG(VANT_LOG_ERR, "Error, VANT_MALLOC event_data.\n");
    return;
  }
  // Counts from the modem are held to the record's fields, and paths stay terminated.
  out->num_entries = std::min<uint8_t>(rep->num_entries, VANT_M2M_NV_CFG_ENTRIES_MAX_V01);
  out->change_type = rep->change_type;
  for (unsigned i = 0; i < out->num_entries; i++) {
    const vant_m2m_nv_cfg_entry &in = rep->entries[i];
    vant_m2m_nv_cfg_entry &e = out->entries[i];
    // First held to one byte less than the field, which keeps a NUL from calloc. Then shortened at
    // the first NUL inside the path: a path_len of 20 over "/nv/a\0..." becomes 5.
    uint32_t path_len = std::min<uint32_t>(in.path_len, sizeof e.path - 1);
    path_len = static_cast<uint32_t>(strnlen(in.path, path_len));
    memcpy(e.path, in.path, path_len);
    e.path_len = path_len;
    e.data_len = std::min<uint32_t>(in.data_len, sizeof e.data);
    memcpy(e.data, in.data, e.data_len);
    // Only where and how much: NV contents stay out of the log.
    VANT_LOG(VANT_LOG_INFO, "nv path is %s len is %d.\n", e.path, int(e.path_len));
    VANT_LOG(VANT_LOG_INFO, "nv data len is %d.\n", int(e.data_len));
  }
  VANT_LOG(VANT_LOG_INFO, "indicatin is %d.\n", VANT_M2M_EVENT_NV_CFG_REPORT);
  vant_m2m_post_event(VANT_M2M_EVENT_NV_CFG_REPORT, out, sizeof *out);
}

}  // namespace

// Thread-safe one-time initialisation of a function-local static. Every caller gets the same
// process-private semaphore, which starts at 0.
sem_t *vant_m2m_profile_sem(void)
{
  static sem_t *sem = [] {
    static sem_t s;
    sem_init(&s, 0, 0);
    return &s;
  }();
  return sem;
}

// Dispatches on msg_id alone. Unknown ids are only logged, and the callback data is not used.
void vant_qmi_m2m_ind_handler(qmi_client_type handle, unsigned int msg_id, void *ind_buf,
                              unsigned int ind_buf_len, void * /*ind_cb_data*/)
{
  VANT_LOG(VANT_LOG_INFO, "receive msg_id=%d, size=%d\n", msg_id,
           int(sizeof(vant_m2m_event_report_ind)));
  switch (msg_id) {
  case QMI_VANT_M2M_EVENT_REPORT_IND_V01:
    handle_event_report(handle, ind_buf, ind_buf_len);
    break;
  case QMI_VANT_M2M_NV_CFG_REPORT_IND_V01:
    handle_nv_cfg_report(handle, ind_buf, ind_buf_len);
    break;
  default:
    VANT_LOG(VANT_LOG_DEBUG, "Info, unknown the indication msg_id: %d.\n", msg_id);
    break;
  }
}

// Asks the device adapter for operating mode 1, waits half a second, sets the USB controller's
// mode to none, then writes the reboot request. Because the thread is detached, its return value
// is never read.
void *vant_m2m_pal_cfun_reboot_thread(void * /*unused*/)
{
  // The symbol is declared weak, so its address is null when no device adapter is linked. In that
  // case the reboot still goes ahead without the mode change.
  if (vant_device_pal_set_operating_mode)
    vant_device_pal_set_operating_mode(1);
  else
    VANT_LOG(VANT_LOG_ERR, "no device adapter to set the operating mode\n");
  usleep(500000);
  run("echo none > /sys/devices/platform/8a00000.ssusb/mode");
  int rc = run("echo SYS-REBOOT > /dev/rebooterdev");
  return reinterpret_cast<void *>(static_cast<intptr_t>(rc));
}
