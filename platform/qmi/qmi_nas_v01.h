// Network access service (NAS): message ids, records and service object. Records are zeroed by
// the sender; an optional field is present when its _valid byte is 1. Only the fields the network
// adapter reads or writes are described.
#pragma once

#include <cstdint>

#include "qmi_idl.h"

#define NAS_V01_IDL_MAJOR_VERS 0x01
#define NAS_V01_IDL_MINOR_VERS 0x12F
#define NAS_V01_IDL_TOOL_VERS 0x06
#define QMI_NAS_SERVICE_ID_V01 0x03

qmi_idl_service_object_type nas_get_service_object_internal_v01(int32_t idl_maj_version,
                                                                int32_t idl_min_version,
                                                                int32_t library_version);
#define nas_get_service_object_v01()                                                          \
  nas_get_service_object_internal_v01(NAS_V01_IDL_MAJOR_VERS, NAS_V01_IDL_MINOR_VERS,        \
                                      NAS_V01_IDL_TOOL_VERS)

enum {
  QMI_NAS_INDICATION_REGISTER_REQ_MSG_V01 = 0x0003,
  QMI_NAS_INITIATE_NETWORK_REGISTER_REQ_MSG_V01 = 0x0022,
  QMI_NAS_INITIATE_ATTACH_REQ_MSG_V01 = 0x0023,
  QMI_NAS_GET_SERVING_SYSTEM_REQ_MSG_V01 = 0x0024,
  QMI_NAS_SERVING_SYSTEM_IND_MSG_V01 = 0x0024,
  QMI_NAS_GET_HOME_NETWORK_REQ_MSG_V01 = 0x0025,
  QMI_NAS_GET_RF_BAND_INFO_REQ_MSG_V01 = 0x0031,
  QMI_NAS_SET_SYSTEM_SELECTION_PREFERENCE_REQ_MSG_V01 = 0x0033,
  QMI_NAS_GET_SYSTEM_SELECTION_PREFERENCE_REQ_MSG_V01 = 0x0034,
  QMI_NAS_GET_CELL_LOCATION_INFO_REQ_MSG_V01 = 0x0043,
  QMI_NAS_GET_PLMN_NAME_REQ_MSG_V01 = 0x0044,
  QMI_NAS_GET_SYS_INFO_REQ_MSG_V01 = 0x004D,
  QMI_NAS_SYS_INFO_IND_MSG_V01 = 0x004E,
  QMI_NAS_GET_SIG_INFO_REQ_MSG_V01 = 0x004F,
  QMI_NAS_GET_ERR_RATE_REQ_MSG_V01 = 0x0052,
  QMI_NAS_PERFORM_INCREMENTAL_NETWORK_SCAN_REQ_MSG_V01 = 0x0085,
  QMI_NAS_PERFORM_INCREMENTAL_NETWORK_SCAN_IND_MSG_V01 = 0x0085,
  QMI_NAS_GET_LTE_CPHY_CA_INFO_REQ_MSG_V01 = 0x00AC,
};

// Radio interfaces.
enum {
  NAS_RADIO_IF_NO_SVC_V01 = 0,
  NAS_RADIO_IF_GSM_V01 = 4,
  NAS_RADIO_IF_UMTS_V01 = 5,
  NAS_RADIO_IF_LTE_V01 = 8,
  NAS_RADIO_IF_TDSCDMA_V01 = 9,
  NAS_RADIO_IF_NR5G_V01 = 12,
};

// Registration states and attach states of the serving system.
enum {
  NAS_NOT_REGISTERED_V01 = 0,
  NAS_REGISTERED_V01 = 1,
  NAS_NOT_REGISTERED_SEARCHING_V01 = 2,
  NAS_REGISTRATION_DENIED_V01 = 3,
  NAS_REGISTRATION_UNKNOWN_V01 = 4,
};
enum {
  NAS_PS_ATTACH_STATE_UNKNOWN_V01 = 0,
  NAS_ATTACHED_V01 = 1,
  NAS_DETACHED_V01 = 2,
};

#define NAS_RADIO_IF_LIST_MAX_V01 16
#define NAS_PLMN_NAME_MAX_V01 255
#define NAS_NETWORK_DESCRIPTION_MAX_V01 100
#define NAS_3GPP_NETWORK_INFO_LIST_MAX_V01 40
#define NAS_LTE_CELL_LIST_MAX_V01 16
#define NAS_LTE_FREQ_LIST_MAX_V01 8
#define NAS_RF_BAND_LIST_MAX_V01 16
#define NAS_ACQ_ORDER_LIST_MAX_V01 10

// Responses that carry nothing but the header.
struct nas_basic_resp_msg_v01 {
  qmi_response_type_v01 resp;
};

// 0x0003: which indications the client wants (1 on, 0 off; absent: unchanged).
struct nas_indication_register_req_msg_v01 {
  uint8_t reg_serving_system_events_valid;
  uint8_t reg_serving_system_events;
  uint8_t sys_info_valid;
  uint8_t sys_info;
  uint8_t sig_info_valid;
  uint8_t sig_info;
};

// 0x0022: register_action 1 automatic, 2 manual (the manual-network fields then given).
struct nas_initiate_network_register_req_msg_v01 {
  uint32_t register_action;
  uint8_t manual_network_register_info_valid;
  struct {
    uint16_t mobile_country_code;
    uint16_t mobile_network_code;
    uint32_t radio_access_technology;
  } manual_network_register_info;
};

// 0x0023: ps_attach_action 1 attach, 2 detach.
struct nas_initiate_attach_req_msg_v01 {
  uint8_t ps_attach_action_valid;
  uint32_t ps_attach_action;
};

// 0x0024 answer and indication share one body.
struct nas_serving_system_body_v01 {
  struct {
    uint32_t registration_state;
    uint32_t cs_attach_state;
    uint32_t ps_attach_state;
    uint32_t selected_network;
    uint32_t radio_if_len;
    uint32_t radio_if[NAS_RADIO_IF_LIST_MAX_V01];
  } serving_system;
  uint8_t roaming_indicator_valid;
  uint32_t roaming_indicator;  // 0 roaming, 1 home
  uint8_t detailed_service_info_valid;
  struct {
    uint32_t srv_status;      // 0 none, 1 limited, 2 service, 3 limited regional, 4 power save
    uint32_t srv_capability;  // 1 CS, 2 PS, 3 CS and PS
  } detailed_service_info;
  uint8_t cell_id_valid;
  uint32_t cell_id;
  uint8_t lac_valid;
  uint16_t lac;
  uint8_t current_plmn_valid;
  struct {
    uint16_t mcc;
    uint16_t mnc;
    uint8_t mnc_includes_pcs_digit;
  } current_plmn;
};
struct nas_get_serving_system_resp_msg_v01 {
  qmi_response_type_v01 resp;
  nas_serving_system_body_v01 info;
};
struct nas_serving_system_ind_msg_v01 {
  nas_serving_system_body_v01 info;
};

// 0x0025.
struct nas_get_home_network_resp_msg_v01 {
  qmi_response_type_v01 resp;
  struct {
    uint16_t mobile_country_code;
    uint16_t mobile_network_code;
  } home_network;
  uint8_t nw2_mnc_pcs_valid;
  uint8_t mnc_includes_pcs_digit;
};

// 0x0031.
struct nas_rf_band_entry_v01 {
  uint32_t radio_if;
  uint32_t active_band;
  uint32_t active_channel;
};
struct nas_rf_bandwidth_entry_v01 {
  uint32_t radio_if;
  uint32_t bandwidth;
};
struct nas_get_rf_band_info_resp_msg_v01 {
  qmi_response_type_v01 resp;
  uint8_t rf_band_info_ext_valid;
  uint32_t rf_band_info_ext_len;
  nas_rf_band_entry_v01 rf_band_info_ext[NAS_RF_BAND_LIST_MAX_V01];
  uint8_t rf_bandwidth_info_valid;
  uint32_t rf_bandwidth_info_len;
  nas_rf_bandwidth_entry_v01 rf_bandwidth_info[NAS_RF_BAND_LIST_MAX_V01];
};

// 0x0033 request and 0x0034 answer: the system-selection preference.
struct nas_system_selection_body_v01 {
  uint8_t mode_pref_valid;
  uint16_t mode_pref;
  uint8_t band_pref_valid;
  uint64_t band_pref;
  uint8_t net_sel_pref_valid;
  struct {
    uint32_t net_sel_pref;  // 0 automatic, 1 manual
    uint16_t mcc;
    uint16_t mnc;
  } net_sel_pref;
  uint8_t acq_order_valid;
  uint32_t acq_order_len;
  uint32_t acq_order[NAS_ACQ_ORDER_LIST_MAX_V01];
  uint8_t lte_band_pref_ext_valid;
  uint64_t lte_band_pref_ext[4];
  uint8_t nr5g_disable_mode_valid;
  uint32_t nr5g_disable_mode;  // 0 none, 1 SA disabled, 2 NSA disabled
};
struct nas_set_system_selection_preference_req_msg_v01 {
  nas_system_selection_body_v01 pref;
};
struct nas_get_system_selection_preference_resp_msg_v01 {
  qmi_response_type_v01 resp;
  nas_system_selection_body_v01 pref;
};

// 0x0043. RSRP and RSRQ of LTE and NR cells in tenths of dB(m).
struct nas_lte_cell_v01 {
  uint16_t pci;
  int16_t rsrq;
  int16_t rsrp;
  int16_t rssi;
  int16_t srxlev;
};
struct nas_get_cell_location_info_resp_msg_v01 {
  qmi_response_type_v01 resp;
  uint8_t umts_info_valid;
  struct {
    uint32_t cell_id;
    uint16_t lac;
    uint16_t uarfcn;
    uint16_t psc;
    int16_t rscp;
    int16_t ecio;
  } umts_info;
  uint8_t umts_ext_info_valid;
  struct {
    int16_t rx_level;
  } umts_ext_info;
  uint8_t lte_intra_valid;
  struct {
    uint16_t tac;
    uint32_t global_cell_id;
    uint16_t earfcn;  // 16-bit form; the 32-bit one follows in its own TLV
    uint32_t cells_len;
    nas_lte_cell_v01 cells[NAS_LTE_CELL_LIST_MAX_V01];
  } lte_intra;
  uint8_t lte_intra_earfcn_valid;
  uint32_t lte_intra_earfcn;
  uint8_t lte_inter_valid;
  struct {
    uint32_t freqs_len;
    struct {
      uint32_t earfcn;
      uint32_t cells_len;
      nas_lte_cell_v01 cells[NAS_LTE_CELL_LIST_MAX_V01];
    } freqs[NAS_LTE_FREQ_LIST_MAX_V01];
  } lte_inter;
  uint8_t nr5g_serving_cell_valid;
  struct {
    uint8_t tac[3];  // most significant byte first
    uint64_t global_cell_id;
    uint16_t pci;
    int16_t rsrq;
    int16_t rsrp;
    int16_t snr;
  } nr5g_serving_cell;
  uint8_t nr5g_arfcn_valid;
  uint32_t nr5g_arfcn;
};

// 0x0044.
struct nas_get_plmn_name_req_msg_v01 {
  struct {
    uint16_t mcc;
    uint16_t mnc;
  } plmn;
  uint8_t suppress_sim_error_valid;
  uint8_t suppress_sim_error;
  uint8_t mnc_includes_pcs_digit_valid;
  uint8_t mnc_includes_pcs_digit;
  uint8_t always_send_plmn_name_valid;
  uint8_t always_send_plmn_name;
  uint8_t rat_valid;
  uint32_t rat;
};
struct nas_get_plmn_name_resp_msg_v01 {
  qmi_response_type_v01 resp;
  uint8_t eons_plmn_name_3gpp_valid;
  struct {
    uint32_t short_name_len;
    char short_name[NAS_PLMN_NAME_MAX_V01];  // not terminated
    uint32_t long_name_len;
    char long_name[NAS_PLMN_NAME_MAX_V01];   // not terminated
  } eons_plmn_name_3gpp;
};

// 0x004D answer and 0x004E indication share one body.
struct nas_reg_reject_v01 {
  uint32_t reject_srv_domain;  // 0 none, 1 CS, 2 PS, 3 CS and PS
  uint8_t rej_cause;
};
struct nas_sys_info_body_v01 {
  uint8_t gsm_sys_info_valid;
  struct {
    uint8_t lac_valid;
    uint16_t lac;
    uint8_t rac_valid;
    uint8_t rac;
  } gsm_sys_info;
  uint8_t wcdma_sys_info_valid;
  struct {
    uint8_t lac_valid;
    uint16_t lac;
    uint8_t rac_valid;
    uint8_t rac;
  } wcdma_sys_info;
  uint8_t lte_sys_info_valid;
  struct {
    uint8_t tac_valid;
    uint16_t tac;
  } lte_sys_info;
  uint8_t nr5g_sys_info_valid;
  uint8_t gsm_reg_reject_valid;
  nas_reg_reject_v01 gsm_reg_reject;
  uint8_t wcdma_reg_reject_valid;
  nas_reg_reject_v01 wcdma_reg_reject;
  uint8_t lte_reg_reject_valid;
  nas_reg_reject_v01 lte_reg_reject;
  uint8_t sim_rej_info_valid;
  uint32_t sim_rej_info;
};
struct nas_get_sys_info_resp_msg_v01 {
  qmi_response_type_v01 resp;
  nas_sys_info_body_v01 info;
};
struct nas_sys_info_ind_msg_v01 {
  nas_sys_info_body_v01 info;
};

// 0x004F: dBm values; Ec/Io and SINR as the modem reports them.
struct nas_get_sig_info_resp_msg_v01 {
  qmi_response_type_v01 resp;
  uint8_t cdma_sig_info_valid;
  struct {
    int16_t rssi;
    int16_t ecio;
  } cdma_sig_info;
  uint8_t hdr_sig_info_valid;
  struct {
    int16_t rssi;
    int16_t ecio;
    int16_t sinr;
  } hdr_sig_info;
  uint8_t gsm_sig_info_valid;
  int16_t gsm_sig_info;
  uint8_t wcdma_sig_info_valid;
  struct {
    int16_t rssi;
    int16_t ecio;
  } wcdma_sig_info;
  uint8_t lte_sig_info_valid;
  struct {
    int16_t rssi;
    int16_t rsrq;
    int16_t rsrp;
    int16_t snr;
  } lte_sig_info;
  uint8_t tdscdma_sig_info_valid;
  struct {
    float rssi;
    float rscp;
    float ecio;
  } tdscdma_sig_info;
};

// 0x0052.
struct nas_get_err_rate_resp_msg_v01 {
  qmi_response_type_v01 resp;
  uint8_t gsm_bit_err_rate_valid;
  uint8_t gsm_bit_err_rate;
};

// 0x0085 request and indication.
struct nas_perform_incremental_network_scan_req_msg_v01 {
  uint8_t network_type_valid;
  uint8_t network_type;  // bit mask of technologies
  uint8_t scan_type_valid;
  uint32_t scan_type;
};
struct nas_3gpp_network_info_v01 {
  uint16_t mobile_country_code;
  uint16_t mobile_network_code;
  uint8_t network_status;  // bits: 0x01 current, 0x02 available, 0x10 forbidden
  uint8_t rat;             // radio interface: 4 GSM, 5 UMTS, 8 LTE, 18 NR ...
  char network_description[NAS_NETWORK_DESCRIPTION_MAX_V01 + 1];
};
struct nas_perform_incremental_network_scan_ind_msg_v01 {
  uint32_t scan_status;  // 0 complete, 1 partial
  uint8_t nas_3gpp_network_info_valid;
  uint32_t nas_3gpp_network_info_len;
  nas_3gpp_network_info_v01 nas_3gpp_network_info[NAS_3GPP_NETWORK_INFO_LIST_MAX_V01];
};
