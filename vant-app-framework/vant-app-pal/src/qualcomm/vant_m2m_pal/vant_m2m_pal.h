// The adapter of the maker's m2m QMI service: the daemon's one client of it, the events it posts
// to other services, modem NV items by path and by number, identities, data connection, radio
// settings and SMS acknowledgement.
//
// Client access: operations create the client on first use (vant_m2m_pal_early_init) or need it
// to exist already; every operation returns -1 when it needs a client and none exists. Creation
// waits without limit for the service and stops the process when the client cannot be made.
// Requests are synchronous on the caller's thread; events are posted on the QMI library's thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "qmi_client.h"
#include "vant_m2m_v01.h"

// ---- Client, events and indications ----------------------------------------------------------

enum vant_m2m_event {
  VANT_M2M_EVENT_WDS_PROFILE = 0,    // u8 wds_profile_act_index, 1 byte
  VANT_M2M_EVENT_WMS = 1,            // vant_m2m_wms_event, 12 bytes
  VANT_M2M_EVENT_STATUS = 2,         // one status byte
  VANT_M2M_EVENT_NV_CFG_REPORT = 3,  // vant_m2m_nv_cfg_report, 42324 bytes
  VANT_M2M_EVENT_NMEA_ENABLE = 4,    // u8, non-zero: NMEA output on
  VANT_M2M_EVENT_NSA_STATUS = 5,     // u8 attach_status
};

struct vant_m2m_wms_event {
  uint32_t event;
  uint32_t transaction_id;
  uint8_t as_id;
  uint8_t reserved[3];
};
static_assert(sizeof(vant_m2m_wms_event) == 12, "WMS event record");

// The record of event 3 has the layout of the NV configuration report (vant_m2m_v01.h): entries
// at and after num_entries are zero; each entry's path is NUL-terminated within its field and
// its lengths never exceed their fields.

// Listener: (event, data, length, user value). Runs on the QMI library's thread; the data is
// freed after the last listener returns, so copy what you keep.
typedef int (*vant_m2m_event_cb)(uint32_t event, void *data, int32_t len, int32_t user);

// Creates the client when no ready one exists: registers it, switches every report of the service
// on and sends W_DISABLE (1, software radio state). 0; stops the process when creation fails.
int vant_m2m_pal_early_init(void);
// One-time initialisation (vant_m2m_pal_early_init once); later calls return 0 at once. Always 0.
int vant_m2m_pal_init(void);
// Releases the client and clears the event list. 0; -1 without client.
int vant_m2m_pal_deinit(void);
// 0; 3 without callback.
int vant_m2m_pal_event_register(vant_m2m_event_cb cb, int32_t user);
int vant_m2m_pal_event_unregister(vant_m2m_event_cb cb);
// Switches every report of the service on. 0; -1 without client or when refused.
int vant_m2m_event_report_register(void);
// W_DISABLE state and software radio state to the modem. 0; -1 without client or on failure.
int vant_m2m_pal_set_w_disable(uint8_t w_disable, uint8_t sw);
// The client's indication callback.
void vant_qmi_m2m_ind_handler(qmi_client_type handle, unsigned int msg_id, void *ind_buf,
                              unsigned int ind_buf_len, void *ind_cb_data);
// Thread routine started when the modem reports "+CFUN": low-power mode, then a restart.
void *vant_m2m_pal_cfun_reboot_thread(void *unused);

// ---- NV items by path and by number ------------------------------------------------------------

// The word a read by number carries; a setting, this is its default.
#define VANT_M2M_NVRW_READ_WORD_DEFAULT "nvget"

// Reads the item at path (at most 128 characters). *len is in/out: on entry the capacity of buf
// in bytes, on return the bytes written. text 1: two upper-case hex digits per byte; otherwise the
// raw bytes. No NUL is added. An empty item gives *len 0 and leaves buf alone. 0; -1 on a bad
// argument, an item larger than the capacity (nothing written), no client or a failed request.
int vant_m2m_pal_read_nv_by_path(const char *path, void *buf, uint32_t *len, int text);
// Writes len bytes (0 to 500) to the item at path. 0; -1 otherwise.
int vant_m2m_pal_write_nv_by_path(const char *path, const void *data, uint32_t len);
// Read by number (op 0): 2 x n upper-case hex digits of the n bytes (at most 256, no NUL) into
// buf, which must hold 256 bytes. An absent or empty value gives 0 and leaves buf alone. 0 or -1.
int vant_m2m_pal_read_nv_by_nvid(uint8_t op, uint32_t nv_id, char *buf);
// Read by number (op 0) as text: at most n (<= 128) characters, stopping at a NUL and filling the
// rest of the n bytes with NULs; no NUL of its own when the value has none. 0 or -1.
int vant_m2m_pal_read_nvstr_by_nvid(uint8_t op, uint32_t nv_id, char *buf);
// Write by number (op 1) of len bytes (1 to 128). 0; -1 on a bad argument, without a ready client
// (it is not created here) or on failure.
int vant_m2m_pal_write_nv_by_nvid(uint8_t op, uint32_t nv_id, const void *data, uint32_t len);
// Sets the word reads by number carry (1 to 127 characters; default "nvget"). 0; 3 when refused.
int vant_m2m_pal_set_nvrw_read_word(const char *word);
// Copies the word in force with its NUL into buf (size bytes). 0; 3 when it does not fit.
int vant_m2m_pal_get_nvrw_read_word(char *buf, size_t size);

// ---- Identity and device information -----------------------------------------------------------

// Both buffers 32 bytes; each non-empty IMEI is copied with its NUL, an empty one leaves its
// buffer alone. 0 or -1.
int vant_m2m_pal_read_imei(char *imei, char *imei2);
// Either may be NULL or empty (its field stays empty), not both; each at most 31 characters.
int vant_m2m_pal_write_imei(const char *imei, const char *imei2);
// Serial number: n (<= 12) bytes, no NUL, and n to *len; nothing when absent. 0 or -1.
int vant_qmi_m2m_pal_get_sn(uint8_t *buf, int32_t *len);
// Manufacturer text, at most 47 characters, no NUL (buf 48 bytes, zeroed by the caller).
// 0; -1 on failure; 3 without buffer.
int vant_m2m_pal_get_manufacturer(char *buf);
// Hardware version: at most min(size, 64) bytes as received, no NUL. 0; -1; 3 without buffer.
int vant_m2m_pal_get_hw_version(char *buf, uint32_t size);
// Model: at most min(size, 32) characters, no NUL. 0 or -1.
int vant_m2m_pal_get_model(char *buf, uint32_t size);
// Factory serial number: min(size, its length) bytes, no NUL; a non-empty value also rewrites the
// cache file "/tmp/cfsn" with the size bytes of buf. 0; -1; 3 without buffer.
int vant_m2m_pal_get_fsn(char *buf, uint32_t size);
// Writes len (1 to 36) bytes. 0; -1 on failure; 3 on a bad argument.
int vant_m2m_pal_set_fsn(const char *text, uint32_t len);
// Renames a file of the modem's file system (paths of at most 127 characters; NULL leaves its
// field empty). 0; the transport code when the request did not get through; -1 when refused.
int vant_m2m_pal_efs_rename(const char *old_path, const char *new_path);
// Removes the modem's OTA log. 0 or -1.
int vant_m2m_pal_otalog_rm(void);
// Backs up the device data. 0 or -1.
int vant_m2m_pal_backup_device_data(void);

// ---- Data connection and network queries -------------------------------------------------------

struct vant_m2m_ip_info {
  uint8_t first_value;
  char first_text[65];
  uint8_t ipv4_addr1_valid;
  char ipv4_addr1[65];  // dotted text
  uint8_t ipv4_addr2_valid;
  char ipv4_addr2[65];
  uint8_t second_value;
  char second_text[129];
  uint8_t ipv6_addr1_valid;
  char ipv6_addr1[129];
  uint8_t ipv6_addr2_valid;
  char ipv6_addr2[129];
  uint32_t rmnet_instance;
};

int vant_m2m_pal_get_uim_select(uint8_t *slot);
int vant_m2m_pal_get_rmnet_active(uint8_t *active);
int vant_m2m_pal_get_profile_active(uint8_t profile, uint8_t *active);
int vant_m2m_pal_get_ip(uint8_t rmnet_instance, vant_m2m_ip_info *info);
// Dotted texts of the DNS servers into primary and secondary (16 bytes or more each); a server
// that is absent leaves its buffer as given. 0 when either holds text; -1 otherwise.
int vant_m2m_pal_get_dnscfg(char *primary, char *unused, char *secondary);
int vant_m2m_pal_create_wds_profile(uint8_t profile_type, uint8_t profile_index);
// One rmnet action request (action 1 start, 0 stop); a value of 0 leaves its pair out.
int vant_qmi_m2m_rmnet_action(uint8_t action, uint8_t instance, uint8_t profile_index,
                              uint8_t ip_type, uint8_t option);
// Starts or stops a connection and waits up to 5 s for the profile report; without one the
// rmnet activity decides, and an unconfirmed action is rolled back. 0 or -1.
int vant_m2m_rmnet_action(uint8_t action, uint8_t instance, uint8_t profile_index, uint8_t ip_type,
                          uint8_t option);
// PDP type 0, 1, 2 and above give IP type 1, 2, 3.
int vant_m2m_pal_connect(int32_t profile_index, uint32_t pdp_type);
int vant_m2m_pal_disconnect(int32_t profile_index, uint32_t pdp_type);
// Text of 16 address bytes sent least significant first, into text (128 bytes). 0; -1 with the
// bytes as 32 hex digits when they cannot be formatted.
int ConvertCustomIPv6NumToStr(const uint8_t *bytes, char *text);

// ---- Radio settings, carrier aggregation and SMS acknowledgement ------------------------------

struct vant_m2m_ipv6_format {
  uint32_t value[4];
};

// The SMS service fills it from a "+CNMA" deliver report.
struct vant_m2m_sms_pdu_ack {
  uint32_t ack_type;  // 1 RP-ACK, 0 RP-ERROR
  uint8_t first_octet;
  uint32_t transaction_id;
  uint8_t failure_cause_valid;
  uint8_t failure_cause;
  uint8_t pid_valid;
  uint8_t pid;
  uint8_t dcs_valid;
  uint8_t dcs;
  uint8_t user_data_valid;
  uint16_t user_data_len;
  uint8_t user_data_valid2;  // set together with user_data_valid
  uint8_t user_data[257];    // at most 255 used
};

// UE mode (0 to 3, as "+CEMODE"), packet report event and IPv6 format: 0, the transport code
// when the request did not get through, or -1 when there is no client or the modem refused. The
// getters write their outputs from the answer even after a failed request (zeros).
int vant_m2m_pal_set_ue_mode(int32_t mode);
// A mode of 0 to 3 is written to *mode, any other leaves it (after a failed request: 0).
int vant_m2m_pal_get_ue_mode(int32_t *mode);
int vant_m2m_pal_set_packet_report_event(uint32_t modem_val, uint32_t option_val);
int vant_m2m_pal_get_packet_report_event(int32_t *modem_val, int32_t *option_val);
int vant_m2m_pal_set_ipv6_format(vant_m2m_ipv6_format format);
int vant_m2m_pal_get_ipv6_format(int32_t *v1, int32_t *v2, int32_t *v3, int32_t *v4);
// 0 or -1.
int vant_m2m_pal_get_current_act(uint8_t *act);
// Fills the first 44 bytes and the first scc_num (<= 10) entries; untouched on failure. 0 or -1.
int vant_m2m_pal_get_cainfo(vant_m2m_ca_info *info);
// 0; -1 on failure; 3 for user data longer than 255 bytes (nothing sent).
int vant_m2m_send_sms_pdu_ack(const vant_m2m_sms_pdu_ack *ack);
