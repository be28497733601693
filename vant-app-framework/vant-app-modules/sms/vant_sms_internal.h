// Shared inside the SMS service: the module state (touched on the module thread only), the
// readiness gate, storage codes and the acts by slot.
#pragma once

#include <cstdint>
#include <string>

#include "vant_act.h"
#include "vant_app_dm.h"
#include "vant_sms_ids.h"

struct vant_sms_text_mode_param {
  int32_t fo;  // -1 not set
  int32_t vp;  // -1 not set
  int32_t pid;
  int32_t dcs;
};

struct vant_sms_cnmi_param {
  int32_t mode, mt, bm, ds, bfr;
};

// Storage codes.
enum vant_sms_storage_type {
  VANT_SMS_STORAGE_BM = 0,
  VANT_SMS_STORAGE_SM = 1,
  VANT_SMS_STORAGE_ME = 2,
  VANT_SMS_STORAGE_MT = 3,
  VANT_SMS_STORAGE_SR = 4,
  VANT_SMS_STORAGE_COUNT = 5,
};

extern int32_t g_sms_pref_storage[3];
extern int32_t g_sms_report_flag;
extern int32_t g_sms_domain_pref;
extern vant_sms_text_mode_param g_sms_text_mode_param;
extern vant_sms_cnmi_param g_sms_cnmi;
extern int32_t g_sms_csms_val;
extern int32_t g_sms_character_set;
extern int32_t g_sms_msg_format;
extern int32_t g_sms_text_show_mode;
extern int32_t g_sms_smmfull_report;
extern int32_t g_sms_service_ready;
extern int32_t g_sms_sending;
extern vant_dm_handle g_sms_dm_ops;

extern const char *const vant_sms_storage_names[VANT_SMS_STORAGE_COUNT];
extern const char *const vant_sms_storage_names_quoted[VANT_SMS_STORAGE_COUNT];
// Adapter storage of a storage code (-1 none); a code outside 0..4 stops the process.
int32_t vant_sms_storage_to_pal(int32_t code);
// Protocol argument of the decoder for an adapter format (0 when unknown).
int32_t vant_sms_format_to_protocol(int32_t format);
// Decoder direction for an adapter status: received (2) for 0 and 1, else stored outgoing (1).
int32_t vant_sms_status_to_direction(int32_t status);

// Readiness: asks the adapter and applies the receive storage when ready.
void vant_sms_check_service_status(void);
// 0 when the service is ready (asking the adapter again while it is not), else 1307.
int32_t vant_sms_ready_gate(void);
// Writes the modem's routes for the receive storage (mem3) and the route parameters; 0, or
// non-zero (logged) when they were not written.
int32_t vant_sms_apply_receive_storage(void);
// The route parameters mt, ds and service, written with the receive storage. When the modem
// refuses them, the parameters in effect (g_sms_cnmi, g_sms_csms_val) are kept and non-zero is
// returned.
int32_t vant_sms_apply_routes(int32_t mt, int32_t ds, int32_t service);
int32_t vant_sms_get_sc_addr(struct vant_sms_address *addr);

// Answer of one object with room for capacity elements; false when it cannot be built.
bool vant_sms_rsp(vant_act_ctx *ctx, int32_t capacity);

// User data as text for the front end: UTF-8 for 7-bit and UCS2, upper-case hex digits for 8-bit
// data. A malloc'ed NUL-terminated text, or NULL.
char *vant_sms_get_content_data(const uint8_t *data, int32_t len, int32_t packed, int32_t alphabet);
// An address as text for the front end: a sender name in UTF-8, a number as its digits.
std::string vant_sms_address_utf8(const struct vant_sms_address &addr);

// The message index of the receive storage.
struct vant_sms_mapping_entry {
  int32_t sms_index;
  int32_t *sms_index_arry;  // count slots, -1 where the part is not stored
  int16_t sms_flag;         // concatenation reference, -1 for a single message
  int32_t status;
  uint8_t count;
};
struct vant_sms_mapping_table {
  vant_sms_mapping_entry *entries;
  int32_t count;
};
extern vant_sms_mapping_table *g_sms_mapping_table;
int32_t vant_sms_get_mapping_table(void);
void vant_sms_free_mapping_table(vant_sms_mapping_table *table);

// The AT data entry shared by +CMGS, +CMGW and +CNMA.
enum { VANT_SMS_ENTRY_WRITE = 0, VANT_SMS_ENTRY_SEND = 1, VANT_SMS_ENTRY_ACK = 2 };
// true while the module is in data mode (an entry is open or prompted).
bool vant_sms_data_mode_busy(void);
// Opens an entry for purpose; the act returns this result.
int32_t vant_sms_enter_data_entry(vant_act_ctx *ctx, int32_t purpose);
// Two hexadecimal characters of s at at as an octet; -1 when either is not hexadecimal.
int vant_sms_hex_octet(const std::string &s, size_t at);
// Text-mode form of a message as +CMGR shows it after the status; 0, 1300 or 1301.
int32_t vant_sms_text_form(const struct vant_sms_decoded_msg &m, std::string &out);

// Incoming messages.
struct ind_data;
// Indications 0 and 2 to 5 of the module's own source.
void vant_sms_incoming_ind_handle(const ind_data *ind);
// The deliver report entered after +CNMA=n,length: 0, 1304, 1314 when the wait it answers has
// ended, or the m2m adapter's result.
int32_t vant_sms_send_pdu_ack(const char *text, int32_t len);
int vant_sms_act_set_cnmi_param(vant_act_ctx *ctx);
int vant_sms_act_get_cnmi_param(vant_act_ctx *ctx);
int vant_sms_act_ack_sms_msg(vant_act_ctx *ctx);
int vant_sms_act_test_cnma(vant_act_ctx *ctx);

// Settings acts.
int vant_sms_act_get_service_param(vant_act_ctx *ctx);
int vant_sms_act_get_sca(vant_act_ctx *ctx);
int vant_sms_act_set_sca(vant_act_ctx *ctx);
int vant_sms_act_get_msg_format(vant_act_ctx *ctx);
int vant_sms_act_set_msg_format(vant_act_ctx *ctx);
int vant_sms_act_set_text_show_mode(vant_act_ctx *ctx);
int vant_sms_act_get_text_show_mode(vant_act_ctx *ctx);
int vant_sms_act_set_character_set(vant_act_ctx *ctx);
int vant_sms_act_set_character_get(vant_act_ctx *ctx);
int vant_sms_act_set_text_mode_param(vant_act_ctx *ctx);
int vant_sms_act_get_text_mode_param(vant_act_ctx *ctx);
int vant_sms_act_set_smmfull_report(vant_act_ctx *ctx);
int vant_sms_act_get_smmfull_report(vant_act_ctx *ctx);
int vant_sms_act_set_message_service(vant_act_ctx *ctx);
int vant_sms_act_get_message_service(vant_act_ctx *ctx);
int vant_sms_act_set_domain_pref(vant_act_ctx *ctx);
int vant_sms_act_get_domain_pref(vant_act_ctx *ctx);
int vant_sms_act_set_report_flag(vant_act_ctx *ctx);
int vant_sms_act_get_report_flag(vant_act_ctx *ctx);
// Storage acts.
int vant_sms_act_set_perf_storage(vant_act_ctx *ctx);
int vant_sms_act_get_perf_storage(vant_act_ctx *ctx);
int vant_sms_act_test_perf_storage(vant_act_ctx *ctx);
// Reading, listing and deleting.
int vant_sms_act_read_sms_msg(vant_act_ctx *ctx);
int vant_sms_act_list_msg(vant_act_ctx *ctx);
int vant_sms_act_del_sms_msg(vant_act_ctx *ctx);
int vant_sms_act_test_del_sms_msg(vant_act_ctx *ctx);
// Sending and writing typed messages.
int vant_sms_act_send_sms_msg(vant_act_ctx *ctx);
int vant_sms_act_write_sms_msg(vant_act_ctx *ctx);
int vant_sms_act_send_sms_storage_msg(vant_act_ctx *ctx);
// Firmware delta download.
int vant_foat_act_set_gtudset(vant_act_ctx *ctx);
int vant_foat_act_set_gtud(vant_act_ctx *ctx);
int vant_foat_act_get_gtud(vant_act_ctx *ctx);
int vant_foat_act_get_gtudcheck(vant_act_ctx *ctx);
// A stored DELIVER as a new SUBMIT to da with the modem's centre address: 0, or the code.
int32_t vant_sms_deliver_as_submit(const struct vant_sms_decoded_msg &in, const struct vant_sms_address &da,
                                   struct vant_sms_decoded_msg *out);
// Front-end acts.
int vant_sms_get_settings(vant_act_ctx *ctx);
int vant_sms_set_settings(vant_act_ctx *ctx);
int vant_sms_save(vant_act_ctx *ctx);
int vant_sms_send(vant_act_ctx *ctx);
int vant_sms_get_static_info(vant_act_ctx *ctx);
int vant_sms_del(vant_act_ctx *ctx);
int vant_sms_get_cnt(vant_act_ctx *ctx);
int vant_sms_get_lst(vant_act_ctx *ctx);
int vant_sms_import(vant_act_ctx *ctx);
int vant_sms_forward(vant_act_ctx *ctx);
int vant_sms_act_read_sms(vant_act_ctx *ctx);
