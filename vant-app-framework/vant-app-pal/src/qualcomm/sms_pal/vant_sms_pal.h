// The adapter of the modem's wireless messaging service (WMS): the daemon's one WMS client, the
// events it posts to the SMS service, and plain operations on the modem's message storages,
// SMSC, routes and domain preference. Requests are synchronous (10 s) on the caller's thread;
// events are posted on the QMI library's thread.
#pragma once

#include <cstdint>

#include "qmi_client.h"

enum {
  VANT_SMS_PAL_TIMEOUT_MS = 10000,
  VANT_SMS_PAL_MSG_MAX = 255,
  SMS_PAL_INDEX_ALL = -1,
};

// Storages: 0 SIM, 1 modem, 2 application-processor store (no WMS storage).
enum vant_sms_pal_storage {
  E_SMS_PAL_STORAGE_SIM = 0,
  E_SMS_PAL_STORAGE_ME = 1,
  E_SMS_PAL_STORAGE_AP = 2,
};

// Message status: 0 REC UNREAD, 1 REC READ, 2 STO UNSENT, 3 STO SENT.
// Message format: 0 CDMA, 1 GW point-to-point, 2 GW broadcast, 3 MWI.
// Send modes: 0 send only, 1 send and save (refused).
enum { E_SMS_PAL_SEND_ONLY = 0, E_SMS_PAL_SEND_AND_SAVE = 1 };

// Delete kinds: 0 by index, 1 received read, 2 received unread, 3 sent, 4 unsent.

enum vant_sms_pal_event {
  VANT_SMS_PAL_EVENT_SERVICE_STATUS = 1,  // no data
  VANT_SMS_PAL_EVENT_MEMORY_FULL = 2,     // s32 storage (0 SIM, 1 modem)
  VANT_SMS_PAL_EVENT_NEW_MT_MSG = 3,      // vant_sms_pal_new_msg
  VANT_SMS_PAL_EVENT_ROUTE_MT_MSG = 4,    // vant_sms_pal_route_msg header, then the PDU
};

struct vant_sms_pal_new_msg {
  int32_t storage;  // 0 SIM, 1 modem, -1 any other
  uint32_t index;
};

// Head of the event-4 payload; pdu_len bytes follow: SMSC length n, n SMSC bytes, the TPDU.
struct vant_sms_pal_route_msg {
  uint32_t format;
  uint32_t ack_indicator;
  uint32_t transaction_id;
  uint32_t pdu_len;
};
static_assert(sizeof(vant_sms_pal_route_msg) == 16, "route payload head");

struct vant_sms_pal_msg {
  int32_t format;
  int32_t status;
  int32_t length;
  uint8_t data[VANT_SMS_PAL_MSG_MAX];
};

struct vant_sms_pal_index_entry {
  int32_t index;
  int32_t status;  // -1 for a tag outside 0..3
};

struct vant_sms_store_info {
  int32_t used;
  int32_t total;
};

// Listener: (event, data, length, user value), on the QMI library's thread; copy what you keep.
typedef int (*vant_sms_pal_event_cb)(uint32_t event, void *data, int32_t len, int32_t user);

int vant_sms_pal_init(void);
int vant_sms_pal_deinit(int32_t a, int32_t b);
int vant_sms_pal_event_register(vant_sms_pal_event_cb cb, int32_t user);
int vant_sms_pal_event_unregister(vant_sms_pal_event_cb cb);
int vant_sms_pat_query_ready_status(int32_t *ready);

int vant_sms_pal_send_msg(const uint8_t *pdu, int32_t len, int32_t mode, uint16_t *msg_id);
int vant_sms_pal_send_sms_storage_msg(int32_t storage, int32_t index, uint16_t *msg_id);
int vant_sms_pal_write_msg(int32_t storage, const uint8_t *pdu, int32_t len, int32_t status,
                           int32_t *index);
int vant_sms_pal_write_msg_ex(int32_t storage, const vant_sms_pal_msg *msg, int32_t *index);
int vant_sms_pal_read_msg(int32_t storage, int32_t index, vant_sms_pal_msg *msg, int32_t count);
int vant_sms_pal_get_valid_index(int32_t storage, int32_t tag, vant_sms_pal_index_entry *entries,
                                 int32_t capacity);
int vant_sms_pal_delete_msg(int32_t storage, int32_t index, int32_t flag);
int vant_sms_pal_modify_msg(int32_t storage, int32_t index, int32_t status);
int vant_sms_pal_modify_msg_ex(int32_t storage, int32_t index, const vant_sms_pal_msg *msg);
int vant_sms_pal_get_storage_info(int32_t storage, vant_sms_store_info *info);
// digits: 32 bytes, type: 4 bytes.
int vant_sms_pal_get_center_address(char *digits, char *type);
int vant_sms_pal_set_center_address(const char *digits, const char *type);
int vant_sms_pal_get_receive_msg_storage(int32_t *storage, int32_t unused);
int vant_sms_pal_set_receive_msg_storage(int32_t storage);
int vant_sms_pal_set_route_param(int32_t mt, int32_t ds, int32_t service);
int vant_sms_pal_get_domain_pref(int32_t *pref);
int vant_sms_pal_set_domain_pref(int32_t pref);
int vant_sms_pal_send_ack(int32_t ack, uint32_t transaction_id);

// The client's indication callback.
void vant_sms_qmi_ind_cb(qmi_client_type handle, unsigned int msg_id, void *ind_buf,
                         unsigned int ind_len, void *cb_data);
