// The network module's adapter of the modem's NAS service: the client and its indications, the
// events posted to the network module, registration and scans, and the network information
// record that every registration, cell and signal question is answered from.
//
// Requests are synchronous on the caller's thread (the network module's); indications are decoded
// and posted on the QMI library's thread. Every request made while there is no NAS client fails
// with -1 (or leaves its part of a record untouched).
#pragma once

#include <cstddef>
#include <cstdint>

#include "qmi_client.h"
#include "vant_m2m_v01.h"

// ---- Records ---------------------------------------------------------------------------------

enum {
  VANT_NETWORK_NAME_MAX = 60,     // operator names are read as at most this many bytes
  VANT_NETWORK_NEIGHBOUR_MAX = 10,
  VANT_NETWORK_SCAN_MAX = 50,
  VANT_NETWORK_SCC_MAX = 10,
  VANT_NETWORK_PLMN_TEXT = 7,     // six digits and the terminator
};

// One cell; the serving cell's first byte asks for the registration, cell and band steps.
struct vant_cell_info {
  uint8_t req_flag;
  int32_t rat_class;  // 0 GSM, 2 WCDMA, 3 LTE, 4 NR
  uint8_t act;        // 0 GSM, 2 UTRAN, 6 UTRAN with cell data, 7 E-UTRAN, 11 NR
  uint32_t arfcn;
  int32_t band;       // band code (see vant_network_band_code)
  uint32_t pci;
  int32_t bandwidth;
  int32_t rx_level;
  uint64_t cell_id;
  uint16_t mnc;
  uint16_t mcc;
  int32_t lac;
  int32_t tac;
  int32_t umts_ecio;
  int32_t umts_rscp;
  int32_t lte_rsrp;  // dBm
  int32_t lte_rsrq;  // dB
  int32_t lte_srxlev;
  int32_t nr_rsrq;
  int32_t nr_rsrp;
  int32_t nr_snr;
};

// Signal group; values in dBm unless said otherwise.
struct vant_signal_info {
  uint8_t req_flag;
  uint16_t csq_rssi;  // 0..31, 99, 101..191, 199
  uint16_t csq_ber;
  int32_t rscp_index;
  int32_t ecno_index;
  int32_t sig_rat;  // never filled
  uint8_t gsm_present;
  int16_t gsm_rssi;
  int16_t gsm_reserved;
  uint8_t wcdma_present;
  int16_t wcdma_rssi;
  int16_t wcdma_ecio;
  int16_t wcdma_reserved;
  uint8_t tdscdma_present;
  int16_t tdscdma_rssi;
  int16_t tdscdma_rscp;
  int16_t tdscdma_ecio;
  uint8_t lte_present;
  int16_t lte_rssi;
  int16_t lte_rsrq;
  int16_t lte_rsrp;
  int16_t lte_snr;
  int8_t lte_reserved1;
  int8_t lte_reserved2;
  uint8_t cdma_present;
  int16_t cdma_rssi;
  int16_t cdma_ecio;
  int16_t nr_value1;
  int16_t nr_value2;
  int16_t nr_value3;
  int8_t reserved3;
  int8_t reserved4;
  uint8_t hdr_present;
  int16_t hdr_rssi;
  int16_t hdr_ecio;
  int16_t hdr_sinr;
  int16_t hdr_reserved;
  int16_t tail[4];
};

struct vant_reg_ps_info {
  uint8_t req_flag;
  int32_t act;
  int32_t state;  // 27.007 stat: 0, 1 home, 2 searching, 3 denied, 5 roaming
  int32_t rac;    // 255: none
  int32_t lac;    // 0xFFFF: none
  uint64_t cell_id;
  int32_t lac_or_tac;
  int32_t cause_type;
  int32_t reject_cause;
};

struct vant_reg_cs_info {
  uint8_t req_flag;
  int32_t act;
  int32_t state;
  int32_t lac;
  uint64_t cell_id;
  int32_t cause_type;
  int32_t reject_cause;
};

// The registration group without its request flag: also the data of adapter events 1 and 11.
struct vant_network_reg_record {
  int32_t ps_state_copy;
  int32_t radio_class;  // 1 GSM, 2 UMTS, 3 LTE
  int32_t format_mode;
  int32_t act;
  uint8_t home;
  int32_t plmn_num;
  vant_reg_ps_info ps;
  vant_reg_cs_info cs;
  char plmn[VANT_NETWORK_PLMN_TEXT];
  char short_name[VANT_NETWORK_NAME_MAX + 1];
  char long_name[VANT_NETWORK_NAME_MAX + 1];
};

struct vant_ca_group {
  uint8_t req_flag;
  uint8_t pcc_present;
  int32_t pcc[8];
  int32_t pcc9;
  uint8_t scc_present;
  uint8_t scc_count;
  vant_m2m_scc_entry scc[VANT_NETWORK_SCC_MAX];
};

// The network information record: zero it, raise the flags of the groups wanted, query.
struct vant_network_info {
  vant_cell_info serving;
  vant_cell_info secondary;  // never filled by the query
  uint8_t neighbour_count;
  vant_cell_info neighbours[VANT_NETWORK_NEIGHBOUR_MAX];
  vant_signal_info signal;
  uint8_t reg_req_flag;
  vant_network_reg_record reg;
  vant_ca_group ca;
};

// Data of adapter event 3: the radio-interface code first, all else 0.
struct vant_network_radio_record {
  uint32_t radio_if_code;
  uint32_t reserved[3];
};

struct vant_network_scan_entry {
  uint32_t rat;    // 3 LTE, 5 NR ... as the scan stored it
  uint32_t state;  // 0 unknown, 1 available, 2 current, 3 forbidden
  uint8_t index;   // 1 for the first
  uint16_t mnc;
  uint16_t mcc;
  uint32_t freq;
  uint32_t values[4];
  uint64_t cell_id;
  uint32_t plmn_num;
  char plmn[VANT_NETWORK_PLMN_TEXT];
  char short_name[VANT_NETWORK_NAME_MAX + 1];
  char long_name[VANT_NETWORK_NAME_MAX + 1];
};

enum {
  VANT_SCAN_STATE_NONE = 0,
  VANT_SCAN_STATE_STARTED = 1,
  VANT_SCAN_STATE_RESULTS = 2,
  VANT_SCAN_STATE_FAILED = 3,
};

// The scan record; also the data of adapter event 6.
struct vant_network_scan_record {
  vant_network_scan_entry entries[VANT_NETWORK_SCAN_MAX];
  uint32_t state;
  uint8_t count;
};

// Register request: technology code 1 UMTS, 2 LTE, 3 NR (5 other) and the operator digits.
struct vant_network_register_info {
  uint32_t tech;
  char oper[VANT_NETWORK_PLMN_TEXT];
};

// Network settings passed between the module and the adapter.
struct vant_network_settings {
  uint8_t reg_valid;
  uint32_t selection_mode;  // 0 automatic, 1 manual; in a get result 2 = deregistered
  uint8_t band_valid;
  int32_t band_pref;
  int32_t band_pref_echo;
  uint8_t gw_mask_valid;
  uint32_t gw_band_flags;
  uint8_t lte_mask_valid;
  uint32_t lte_band_mask[8];
  uint8_t nr_mask_valid;
  uint32_t nr_band_mask[32];
  uint8_t band_count;
  int32_t band_list[64];
  uint8_t rat_valid;
  uint32_t rat_pref;
  uint8_t rat_order_valid;
  uint8_t primary_rat;
  uint8_t secondary_rat;
  uint8_t nr_cfg_valid;
  uint32_t nr_state;
  uint32_t nr_mode;
  uint8_t cell_lock_valid;
  uint32_t cell_lock_enable;
  uint32_t lock_rat;
  uint32_t lock_type;
  uint32_t lock_arfcn;
  uint32_t lock_pci;
  uint32_t lock_scs;
  uint32_t lock_nr_band;
  uint32_t lock_param_count;
  uint8_t plmn_lock_valid;
  uint8_t plmn_lock_enable;
  char plmn_lock[10];
};

// NR band code (501 to 599 or 5001 to 5999) into the lock table's band index (band - 1); 0, or
// -1 for a band the table lacks. And back: the table's code, or the index itself when unknown.
int vant_nr_band_index(int32_t code, uint32_t *index);
int32_t vant_nr_band_code(uint32_t index);
// The lock groups of a record to and from modem NV. Set: all groups or none; 0, or -1 when an
// item could not be written (the items written before it are put back as they were, an item that
// could not be read then goes back empty).
int vant_network_pal_set_locks(const vant_network_settings *s);
void vant_network_pal_get_locks(vant_network_settings *s);
// The LTE cell-restriction item alone, in its PCI or frequency form (the lock record is not
// written). 1 written, 0 failed.
int vant_ltelock_pci_exec(uint32_t earfcn, uint32_t pci);
int vant_ltelock_freq_exec(uint32_t earfcn);

// ---- Events --------------------------------------------------------------------------------

enum vant_network_pal_event_id {
  VANT_NETWORK_EVENT_REGISTRATION = 1,  // vant_network_reg_record
  VANT_NETWORK_EVENT_RADIO_IF = 3,      // vant_network_radio_record
  VANT_NETWORK_EVENT_SYS_INFO = 5,      // no data (never delivered)
  VANT_NETWORK_EVENT_SCAN = 6,          // vant_network_scan_record
  VANT_NETWORK_EVENT_REGISTRATION2 = 11,
  VANT_NETWORK_EVENT_REGISTER_ANSWER = 12,  // one byte: the last PS registration code
};

// (event, data, length, user value); runs on the QMI library's thread; data is freed afterwards.
typedef int (*vant_network_event_cb)(uint32_t event, void *data, int32_t len, int32_t user);

// ---- Client, events, registration and scans -------------------------------------------------

// Creates the NAS client (10 attempts a second apart), registers its indications, caches the
// band capabilities. 0, or -1 when the client or the registration failed.
int vant_network_pal_init(void);
// Releases nothing. -1.
int vant_network_pal_deinit(void);
// 0; 3 without callback; 1 no memory; -1 when the list stays empty.
int vant_network_pal_event_register(vant_network_event_cb cb, int32_t user);
int vant_network_al_event_register(vant_network_event_cb cb, int32_t user);
// Calls every callback with the data, then frees it; a zero length does nothing.
void vant_network_pal_notify_ind_msg(uint32_t event, int32_t len, void *data);
void vant_network_qmi_ind_cb(qmi_client_type handle, unsigned int msg_id, void *buf,
                             unsigned int len, void *cb_data);
void vant_network_pal_regist_cb(qmi_client_type handle, unsigned int msg_id, void *resp,
                                unsigned int resp_len, void *cb_data, int transport_err);
// 0 sent; 3 no record or unknown selection mode; else the send error.
int vant_network_pal_register(int32_t sub, const vant_network_register_info *info);
// 0 started, -1 refused.
int vant_network_pal_scan(int32_t sub, void *unused);
// Copies the scan record (the entries only while results are present).
void vant_network_pal_get_scan_result(int32_t sub, vant_network_scan_record *out);
// Appends "(state,long,short,numeric,rat)," per operator to text (size bytes, terminated), whole
// entries only, leaving reserve bytes free. 0.
int vant_network_pal_get_scan_result_build(char *text, size_t size, size_t reserve);
int vant_network_pal_set_nsa_status(uint32_t status);
int vant_network_pal_get_active_sub(void);
int vant_network_pal_get_basic_msg(int32_t sub, int32_t *rat, char *plmn, char *name);
int vant_network_pal_stub_ok(void);
int vant_network_pal_stub_ok2(void);

// ---- Network information ----------------------------------------------------------------------

// Runs the steps of the raised flags. 0; 3 without record.
int vant_network_pal_get_network_info(int32_t sub, vant_network_info *info);
// 0 with the three values; 3 without pointers or when the serving system cannot be read.
int vant_network_pal_get_emm_cause(int32_t *rat, int32_t *emm_cause, int32_t *mm_cause);
int vant_network_pal_get_network_mccmnc(uint16_t *mcc, uint16_t *mnc, uint8_t *mnc_3digit);
// The CSQ value of a dBm magnitude; mode 1 TD-SCDMA.
uint8_t vant_network_pal_rssi_to_csq(uint16_t magnitude, int scale, int mode);
// Band code of the modem's active-band value; bandwidth value of its bandwidth code.
int32_t vant_network_band_code(uint32_t active_band);
int32_t vant_network_bandwidth(uint32_t code);
// The carrier-aggregation text of a record into text (size bytes, terminated).
void vant_network_cainfo_build(const vant_network_info *info, char *text, size_t size);
// Last serving RAT code (0 GSM, 6 UMTS, 7 LTE).
int32_t vant_network_pal_last_rat(void);

// ---- Settings and attach ----------------------------------------------------------------------

// The RAT, registration and band groups as one system-selection request, then the lock groups;
// all of it or nothing. 0; -1 when the request failed, or when a lock item could not be written
// (the modem's earlier preference and lock items are then put back).
int vant_network_pal_set_network_setting(int32_t sub, const vant_network_settings *s);
int vant_network_pal_get_network_setting(int32_t sub, vant_network_settings *s);
void vant_network_pal_band_mask_build(uint64_t *dest, uint32_t left, uint32_t right);
// 0, or the transport error.
int vant_network_pal_attach(int32_t unused);
int vant_network_pal_dettach(void);
int vant_network_pal_get_attach_state(uint8_t *attached);
