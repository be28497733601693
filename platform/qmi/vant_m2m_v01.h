// The maker's m2m service: message ids, records and service object. Every response starts with
// the response header; records are zeroed by the sender. Layouts are fixed byte for byte (the
// static_asserts below hold the offsets the adapters rely on).
#pragma once

#include <cstddef>
#include <cstdint>

#include "qmi_idl.h"

#define VANT_M2M_V01_IDL_MAJOR_VERS 0x01
#define VANT_M2M_V01_IDL_MINOR_VERS 0x01
#define VANT_M2M_V01_IDL_TOOL_VERS 0x06
#define QMI_VANT_M2M_SERVICE_ID_V01 0xE6

qmi_idl_service_object_type vant_m2m_get_service_object_internal_v01(int32_t idl_maj_version,
                                                                     int32_t idl_min_version,
                                                                     int32_t library_version);
#define vant_m2m_get_service_object_v01()                                                      \
  vant_m2m_get_service_object_internal_v01(VANT_M2M_V01_IDL_MAJOR_VERS,                      \
                                           VANT_M2M_V01_IDL_MINOR_VERS, VANT_M2M_V01_IDL_TOOL_VERS)

enum {
  QMI_VANT_M2M_GET_UIM_SELECT_REQ_V01 = 0x0003,
  QMI_VANT_M2M_GET_IP_REQ_V01 = 0x0004,
  QMI_VANT_M2M_GET_PROFILE_ACTIVE_REQ_V01 = 0x0005,
  QMI_VANT_M2M_SET_EVENT_REPORT_REQ_V01 = 0x0006,
  QMI_VANT_M2M_EVENT_REPORT_IND_V01 = 0x0006,
  QMI_VANT_M2M_GET_RMNET_ACTIVE_REQ_V01 = 0x0008,
  QMI_VANT_M2M_GET_UE_MODE_REQ_V01 = 0x000A,
  QMI_VANT_M2M_GET_CURRENT_ACT_REQ_V01 = 0x000B,
  QMI_VANT_M2M_RMNET_ACTION_REQ_V01 = 0x000C,
  QMI_VANT_M2M_WDS_CREATE_PROFILE_REQ_V01 = 0x0011,
  QMI_VANT_M2M_READ_NV_ITEM_REQ_V01 = 0x0013,
  QMI_VANT_M2M_WRITE_NV_ITEM_REQ_V01 = 0x0014,
  QMI_VANT_M2M_GET_DNSCFG_REQ_V01 = 0x0015,
  QMI_VANT_M2M_NVRW_REQ_V01 = 0x001C,
  QMI_VANT_M2M_SN_REQ_V01 = 0x001D,
  QMI_VANT_M2M_SMS_PDU_ACK_REQ_V01 = 0x001E,
  QMI_VANT_M2M_W_DISABLE_REQ_V01 = 0x001F,
  QMI_VANT_M2M_IMEI_REQ_V01 = 0x0020,
  QMI_VANT_M2M_MANUFACTURER_REQ_V01 = 0x0021,
  QMI_VANT_M2M_HW_VERSION_REQ_V01 = 0x0022,
  QMI_VANT_M2M_MODEL_NAME_REQ_V01 = 0x0023,
  QMI_VANT_M2M_GET_FSN_REQ_V01 = 0x0024,
  QMI_VANT_M2M_SET_FSN_REQ_V01 = 0x0025,
  QMI_VANT_M2M_SET_UE_MODE_REQ_V01 = 0x0026,
  QMI_VANT_M2M_GET_PACKET_REPORT_EVENT_REQ_V01 = 0x0027,
  QMI_VANT_M2M_SET_PACKET_REPORT_EVENT_REQ_V01 = 0x0028,
  QMI_VANT_M2M_EFS_RENAME_REQ_V01 = 0x0029,
  QMI_VANT_M2M_OTALOG_RM_REQ_V01 = 0x002A,
  QMI_VANT_M2M_GET_IPV6_FORMAT_REQ_V01 = 0x002B,
  QMI_VANT_M2M_SET_IPV6_FORMAT_REQ_V01 = 0x002C,
  QMI_VANT_M2M_NV_CFG_REPORT_IND_V01 = 0x002F,
  QMI_VANT_M2M_GET_CA_INFO_REQ_V01 = 0x0030,
  QMI_VANT_M2M_BACKUP_DEVICE_DATA_REQ_V01 = 0x0032,
};

#define VANT_M2M_NV_PATH_MAX_V01 128
#define VANT_M2M_NV_DATA_MAX_V01 500
#define VANT_M2M_NVRW_DATA_MAX_V01 128
#define VANT_M2M_IMEI_MAX_V01 32
#define VANT_M2M_SN_MAX_V01 12
#define VANT_M2M_MANUFACTURER_MAX_V01 128
#define VANT_M2M_HW_VERSION_MAX_V01 64
#define VANT_M2M_MODEL_MAX_V01 32
#define VANT_M2M_FSN_MAX_V01 36
#define VANT_M2M_AT_TEXT_MAX_V01 64
#define VANT_M2M_SMS_USER_DATA_MAX_V01 257
#define VANT_M2M_NV_CFG_ENTRIES_MAX_V01 10
#define VANT_M2M_NV_CFG_DATA_MAX_V01 4096
#define VANT_M2M_CA_SCC_MAX_V01 10

// Header-only responses.
struct vant_m2m_basic_resp_msg_v01 {
  qmi_response_type_v01 resp;
};

// Requests sent with one placeholder byte.
struct vant_m2m_placeholder_req_msg_v01 {
  uint8_t placeholder;
};

// Responses that carry one byte at offset 8 (12 bytes): UIM select (0x0003), profile active
// (0x0005), rmnet active (0x0008), UE mode (0x000A), current access technology (0x000B).
struct vant_m2m_byte_resp_msg_v01 {
  qmi_response_type_v01 resp;
  uint8_t value;
};
static_assert(sizeof(vant_m2m_byte_resp_msg_v01) == 12, "one-byte response");

// 0x0004 get IP: request is the rmnet instance (1 byte).
struct vant_m2m_get_ip_req_msg_v01 {
  uint8_t rmnet_instance;
};
// IPv4 addresses are numbers whose most significant byte is the first dotted part; IPv6
// addresses are 16 bytes, least significant byte first.
struct vant_m2m_get_ip_resp_msg_v01 {
  qmi_response_type_v01 resp;
  uint8_t first_value;
  char first_text[64];
  uint8_t ipv4_addr1_valid;
  uint32_t ipv4_addr1;
  uint8_t ipv4_addr2_valid;
  uint32_t ipv4_addr2;
  uint8_t second_value;
  char second_text[128];
  uint8_t ipv6_addr1_valid;
  uint8_t ipv6_addr1[16];
  uint8_t ipv6_addr2_valid;
  uint8_t ipv6_addr2[16];
};
static_assert(offsetof(vant_m2m_get_ip_resp_msg_v01, ipv4_addr1) == 76, "ip layout");
static_assert(offsetof(vant_m2m_get_ip_resp_msg_v01, second_text) == 89, "ip layout");
static_assert(offsetof(vant_m2m_get_ip_resp_msg_v01, ipv6_addr2) == 235, "ip layout");
static_assert(sizeof(vant_m2m_get_ip_resp_msg_v01) == 252, "ip layout");

// 0x0005 get profile active: request is the profile (1 byte).
struct vant_m2m_get_profile_active_req_msg_v01 {
  uint8_t profile;
};

// 0x0006 set event report (20 bytes): pairs {valid, on}. The daemon sets every byte to 1.
struct vant_m2m_set_event_report_req_msg_v01 {
  uint8_t report_uim_select_valid;
  uint8_t report_uim_select;
  uint8_t report_rmnet_act_valid;
  uint8_t report_rmnet_act;
  uint8_t report_status_valid;
  uint8_t report_status;
  uint8_t report_wds_profile_valid;
  uint8_t report_wds_profile;
  uint8_t report_attach_status_valid;
  uint8_t report_attach_status;
  uint8_t report_wms_valid;
  uint8_t report_wms;
  uint8_t report_unsol_at_valid;
  uint8_t report_unsol_at;
  uint8_t report_nmea_valid;
  uint8_t report_nmea;
  uint8_t report_nv_cfg_valid;  // switches the NV configuration report (0x002F) on
  uint8_t report_nv_cfg;
  uint8_t report_reserved_valid;
  uint8_t report_reserved;
};
static_assert(sizeof(vant_m2m_set_event_report_req_msg_v01) == 20, "event report request");

// 0x0006 event-report indication (164 bytes decoded). A part is present when its flag is 1,
// the WMS part when its flag is non-zero.
struct vant_m2m_event_report_ind {
  uint8_t uim_select_valid;
  uint8_t uim_select;
  uint8_t rmnet_act_valid;
  uint8_t rmnet_act;
  uint8_t reserved1[66];
  uint8_t status2_valid;  // second status (event 2)
  uint8_t status2;
  uint8_t status_valid;  // first status (event 2)
  uint8_t status;
  uint8_t wds_profile_act_index_valid;
  uint8_t wds_profile_act_index;
  uint8_t attach_status_valid;
  uint8_t attach_status;
  uint8_t reserved2[4];
  uint8_t wms_event_valid;
  uint32_t wms_event;
  uint32_t wms_transaction_id;
  uint8_t wms_as_id;
  uint8_t reserved3[3];
  uint8_t unsol_at_valid;
  char unsol_at[VANT_M2M_AT_TEXT_MAX_V01];  // NUL-terminated
  uint8_t nmea_output_enable_valid;
  uint8_t nmea_output_enable;
};
static_assert(offsetof(vant_m2m_event_report_ind, status2_valid) == 70, "event report layout");
static_assert(offsetof(vant_m2m_event_report_ind, attach_status) == 77, "event report layout");
static_assert(offsetof(vant_m2m_event_report_ind, wms_event_valid) == 82, "event report layout");
static_assert(offsetof(vant_m2m_event_report_ind, wms_event) == 84, "event report layout");
static_assert(offsetof(vant_m2m_event_report_ind, wms_as_id) == 92, "event report layout");
static_assert(offsetof(vant_m2m_event_report_ind, unsol_at_valid) == 96, "event report layout");
static_assert(offsetof(vant_m2m_event_report_ind, nmea_output_enable) == 162,
              "event report layout");
static_assert(sizeof(vant_m2m_event_report_ind) == 164, "event report layout");

// 0x000C rmnet action (8 bytes); a _valid byte is 1 when its value is given.
struct vant_m2m_rmnet_action_req_msg_v01 {
  uint8_t action;  // 1 start, 0 stop
  uint8_t rmnet_instance;
  uint8_t profile_index_valid;
  uint8_t profile_index;
  uint8_t ip_type_valid;
  uint8_t ip_type;
  uint8_t option_valid;
  uint8_t option;
};
static_assert(sizeof(vant_m2m_rmnet_action_req_msg_v01) == 8, "rmnet action request");

// 0x0011 create WDS profile.
struct vant_m2m_wds_create_profile_req_msg_v01 {
  uint8_t profile_type;
  uint8_t profile_index;
};

// 0x0013 read NV item by path.
struct vant_m2m_read_nv_item_req_msg_v01 {
  char item_file_path[VANT_M2M_NV_PATH_MAX_V01];
};
struct vant_m2m_read_nv_item_resp_msg_v01 {
  qmi_response_type_v01 resp;
  uint32_t data_len;  // at most 500
  uint8_t data[VANT_M2M_NV_DATA_MAX_V01];
};
static_assert(sizeof(vant_m2m_read_nv_item_resp_msg_v01) == 512, "read nv response");

// 0x0014 write NV item by path.
struct vant_m2m_write_nv_item_req_msg_v01 {
  char item_file_path[VANT_M2M_NV_PATH_MAX_V01];
  uint32_t data_len;
  uint8_t data[VANT_M2M_NV_DATA_MAX_V01];
};
static_assert(sizeof(vant_m2m_write_nv_item_req_msg_v01) == 632, "write nv request");

// 0x0015 DNS configuration (addresses as in the IP response).
struct vant_m2m_get_dnscfg_resp_msg_v01 {
  qmi_response_type_v01 resp;
  uint8_t primary_valid;
  uint32_t primary;
  uint8_t secondary_valid;
  uint32_t secondary;
};
static_assert(sizeof(vant_m2m_get_dnscfg_resp_msg_v01) == 24, "dns response");

// 0x001C NV read/write by item number. A read carries the configured read word (default "nvget")
// and its NUL at the start of the data.
#define VANT_M2M_NVRW_READ 0
#define VANT_M2M_NVRW_WRITE 1
struct vant_m2m_nvrw_req_msg_v01 {
  uint8_t operation;
  uint8_t reserved[3];
  uint32_t nv_item;
  uint8_t data[VANT_M2M_NVRW_DATA_MAX_V01];
};
static_assert(sizeof(vant_m2m_nvrw_req_msg_v01) == 136, "nvrw request");
struct vant_m2m_nvrw_resp_msg_v01 {
  qmi_response_type_v01 resp;
  uint8_t data_valid;
  uint32_t data_len;  // at most 128
  uint8_t data[VANT_M2M_NVRW_DATA_MAX_V01];
};
static_assert(sizeof(vant_m2m_nvrw_resp_msg_v01) == 144, "nvrw response");

// 0x001D serial number (request: placeholder byte).
struct vant_m2m_sn_resp_msg_v01 {
  qmi_response_type_v01 resp;
  uint8_t sn_valid;
  uint32_t sn_len;
  uint8_t sn[VANT_M2M_SN_MAX_V01];
};
static_assert(sizeof(vant_m2m_sn_resp_msg_v01) == 28, "sn response");

// 0x001E SMS PDU acknowledgement (276 bytes).
struct vant_m2m_sms_pdu_ack_req_msg_v01 {
  uint8_t ack_type;  // 1 RP-ACK, 0 RP-ERROR
  uint8_t first_octet;
  uint32_t transaction_id;
  uint8_t failure_cause_valid;
  uint8_t failure_cause;
  uint8_t pid_valid;
  uint8_t pid;
  uint8_t dcs_valid;
  uint8_t dcs;
  uint8_t user_data_valid;
  uint16_t user_data_len;  // at most 255
  uint8_t user_data_valid2;
  uint8_t user_data[VANT_M2M_SMS_USER_DATA_MAX_V01];
};
static_assert(offsetof(vant_m2m_sms_pdu_ack_req_msg_v01, user_data_len) == 16, "sms ack layout");
static_assert(offsetof(vant_m2m_sms_pdu_ack_req_msg_v01, user_data) == 19, "sms ack layout");
static_assert(sizeof(vant_m2m_sms_pdu_ack_req_msg_v01) == 276, "sms ack layout");

// 0x001F W_DISABLE.
struct vant_m2m_w_disable_req_msg_v01 {
  uint8_t w_disable;
  uint8_t sw;  // software radio state
};

// 0x0020 IMEI read (operation 0) and write (operation 1).
struct vant_m2m_imei_req_msg_v01 {
  uint8_t operation;
  char imei[VANT_M2M_IMEI_MAX_V01];   // NUL-terminated
  char imei2[VANT_M2M_IMEI_MAX_V01];  // NUL-terminated
};
static_assert(sizeof(vant_m2m_imei_req_msg_v01) == 65, "imei request");
struct vant_m2m_imei_resp_msg_v01 {
  qmi_response_type_v01 resp;
  uint8_t imei_valid;
  char imei[VANT_M2M_IMEI_MAX_V01];
  char imei2[VANT_M2M_IMEI_MAX_V01];
};
static_assert(sizeof(vant_m2m_imei_resp_msg_v01) == 76, "imei response");

// 0x0021 manufacturer, 0x0022 hardware version (request: placeholder byte), 0x0023 model,
// 0x0024 factory serial number: a text length and the text, no terminator counted.
struct vant_m2m_manufacturer_resp_msg_v01 {
  qmi_response_type_v01 resp;
  uint32_t text_len;
  char text[VANT_M2M_MANUFACTURER_MAX_V01];
};
static_assert(sizeof(vant_m2m_manufacturer_resp_msg_v01) == 140, "manufacturer response");
struct vant_m2m_hw_version_resp_msg_v01 {
  qmi_response_type_v01 resp;
  uint32_t text_len;
  char text[VANT_M2M_HW_VERSION_MAX_V01];
};
static_assert(sizeof(vant_m2m_hw_version_resp_msg_v01) == 76, "hw version response");
struct vant_m2m_model_name_resp_msg_v01 {
  qmi_response_type_v01 resp;
  uint32_t text_len;
  char text[VANT_M2M_MODEL_MAX_V01];
};
static_assert(sizeof(vant_m2m_model_name_resp_msg_v01) == 44, "model response");
struct vant_m2m_get_fsn_resp_msg_v01 {
  qmi_response_type_v01 resp;
  uint32_t text_len;
  char text[VANT_M2M_FSN_MAX_V01];
};
static_assert(sizeof(vant_m2m_get_fsn_resp_msg_v01) == 48, "fsn response");

// 0x0025 set factory serial number.
struct vant_m2m_set_fsn_req_msg_v01 {
  uint32_t fsn_len;  // 1 to 36
  uint8_t fsn[VANT_M2M_FSN_MAX_V01];
};
static_assert(sizeof(vant_m2m_set_fsn_req_msg_v01) == 40, "set fsn request");

// 0x0026 set UE mode (0 to 3, as "+CEMODE").
struct vant_m2m_set_ue_mode_req_msg_v01 {
  uint8_t mode;
};

// 0x0027 get / 0x0028 set packet report event.
struct vant_m2m_get_packet_report_event_resp_msg_v01 {
  qmi_response_type_v01 resp;
  uint32_t modem_val;
  uint32_t option_val;
};
static_assert(sizeof(vant_m2m_get_packet_report_event_resp_msg_v01) == 16, "packet report");
struct vant_m2m_set_packet_report_event_req_msg_v01 {
  uint32_t modem_val;
  uint32_t option_val;
};

// 0x0029 rename a file of the modem's file system.
struct vant_m2m_efs_rename_req_msg_v01 {
  char old_path[VANT_M2M_NV_PATH_MAX_V01];
  char new_path[VANT_M2M_NV_PATH_MAX_V01];
};

// 0x002B get / 0x002C set IPv6 address format (four values passed through).
struct vant_m2m_get_ipv6_format_resp_msg_v01 {
  qmi_response_type_v01 resp;
  uint32_t format[4];
};
static_assert(sizeof(vant_m2m_get_ipv6_format_resp_msg_v01) == 24, "ipv6 format response");
struct vant_m2m_set_ipv6_format_req_msg_v01 {
  uint32_t format[4];
};

// 0x002F NV configuration report indication (42324 bytes decoded); also the record posted with
// the adapter's NV-change event.
struct vant_m2m_nv_cfg_entry {
  uint32_t path_len;
  char path[VANT_M2M_NV_PATH_MAX_V01];
  uint32_t data_len;
  uint8_t data[VANT_M2M_NV_CFG_DATA_MAX_V01];
};
struct vant_m2m_nv_cfg_report {
  uint8_t num_entries;  // at most 10
  uint8_t change_type;
  uint8_t reserved[2];
  vant_m2m_nv_cfg_entry entries[VANT_M2M_NV_CFG_ENTRIES_MAX_V01];
};
static_assert(sizeof(vant_m2m_nv_cfg_entry) == 4232, "nv cfg entry");
static_assert(sizeof(vant_m2m_nv_cfg_report) == 42324, "nv cfg report");

// 0x0030 carrier aggregation: the response after its header.
struct vant_m2m_scc_entry {
  int32_t value[9];  // values 1 to 9
  uint8_t b;
  int32_t x1;
  int32_t x2;
};
struct vant_m2m_ca_info {
  uint8_t pcc_valid;
  int32_t pcc_value[8];  // primary-carrier values 1 to 8
  int32_t pcc_value9;
  uint8_t first_byte;
  uint8_t scc_num;  // at most 10
  uint8_t second_byte;
  vant_m2m_scc_entry scc[VANT_M2M_CA_SCC_MAX_V01];
};
static_assert(sizeof(vant_m2m_scc_entry) == 48, "scc entry");
static_assert(offsetof(vant_m2m_ca_info, scc) == 44, "ca layout");
static_assert(sizeof(vant_m2m_ca_info) == 524, "ca layout");
struct vant_m2m_get_ca_info_resp_msg_v01 {
  qmi_response_type_v01 resp;
  vant_m2m_ca_info ca;
};
static_assert(sizeof(vant_m2m_get_ca_info_resp_msg_v01) == 532, "ca response");
