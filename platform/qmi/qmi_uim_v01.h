// User identity module service (UIM): message ids, records and service object. Records are zeroed
// by the sender; an optional field is present when its _valid byte is 1. Files are named by their
// id and the path of directories above them, each 16-bit path element stored low byte first.
#pragma once

#include <cstdint>

#include "qmi_idl.h"

#define UIM_V01_IDL_MAJOR_VERS 0x01
#define UIM_V01_IDL_MINOR_VERS 0x61
#define UIM_V01_IDL_TOOL_VERS 0x06
#define QMI_UIM_SERVICE_ID_V01 0x0B

qmi_idl_service_object_type uim_get_service_object_internal_v01(int32_t idl_maj_version,
                                                                int32_t idl_min_version,
                                                                int32_t library_version);
#define uim_get_service_object_v01()                                                          \
  uim_get_service_object_internal_v01(UIM_V01_IDL_MAJOR_VERS, UIM_V01_IDL_MINOR_VERS,        \
                                      UIM_V01_IDL_TOOL_VERS)

enum {
  QMI_UIM_READ_TRANSPARENT_REQ_V01 = 0x0020,
  QMI_UIM_SET_PIN_PROTECTION_REQ_V01 = 0x0025,
  QMI_UIM_VERIFY_PIN_REQ_V01 = 0x0026,
  QMI_UIM_UNBLOCK_PIN_REQ_V01 = 0x0027,
  QMI_UIM_CHANGE_PIN_REQ_V01 = 0x0028,
  QMI_UIM_DEPERSONALIZATION_REQ_V01 = 0x0029,
  QMI_UIM_EVENT_REG_REQ_V01 = 0x002E,
  QMI_UIM_GET_CARD_STATUS_REQ_V01 = 0x002F,
  QMI_UIM_STATUS_CHANGE_IND_V01 = 0x0032,
  QMI_UIM_SEND_APDU_REQ_V01 = 0x003B,
  QMI_UIM_LOGICAL_CHANNEL_REQ_V01 = 0x003F,
  QMI_UIM_OPEN_LOGICAL_CHANNEL_REQ_V01 = 0x0042,
  QMI_UIM_GET_SLOTS_STATUS_REQ_V01 = 0x0047,
  QMI_UIM_SLOT_STATUS_CHANGE_IND_V01 = 0x0048,
  QMI_UIM_PERSONALIZATION_REQ_V01 = 0x004C,
};

// Errors of the UIM service beyond the common ones of qmi_idl.h.
enum {
  QMI_ERR_INCORRECT_PIN_V01 = 0x000C,
  QMI_ERR_PIN_BLOCKED_V01 = 0x000D,
  QMI_ERR_PIN_PERM_BLOCKED_V01 = 0x000E,
  QMI_ERR_SIM_NOT_PRESENT_V01 = 0x0034,  // no card, or no application to serve the request
  QMI_ERR_SIM_FILE_NOT_FOUND_V01 = 0x0052,
  QMI_ERR_APDU_LONG_RESPONSE_V01 = 0x0044,  // with result 1 on SEND_APDU: sent in pieces
};

// Event registration mask bits.
enum {
  UIM_EVENT_CARD_STATUS_BIT_V01 = 1u << 0,
  UIM_EVENT_PHYSICAL_SLOT_STATUS_BIT_V01 = 1u << 4,
};

// Card states.
enum {
  UIM_CARD_STATE_ABSENT_V01 = 0,
  UIM_CARD_STATE_PRESENT_V01 = 1,
  UIM_CARD_STATE_ERROR_V01 = 2,
};

// Application types and states.
enum {
  UIM_APP_TYPE_UNKNOWN_V01 = 0,
  UIM_APP_TYPE_SIM_V01 = 1,
  UIM_APP_TYPE_USIM_V01 = 2,
  UIM_APP_TYPE_RUIM_V01 = 3,
  UIM_APP_TYPE_CSIM_V01 = 4,
  UIM_APP_TYPE_ISIM_V01 = 5,
};
enum {
  UIM_APP_STATE_UNKNOWN_V01 = 0,
  UIM_APP_STATE_DETECTED_V01 = 1,
  UIM_APP_STATE_PIN1_OR_UPIN_REQ_V01 = 2,
  UIM_APP_STATE_PUK1_OR_PUK_REQ_V01 = 3,
  UIM_APP_STATE_PERSON_CHECK_REQ_V01 = 4,
  UIM_APP_STATE_PIN1_PERM_BLOCKED_V01 = 5,
  UIM_APP_STATE_ILLEGAL_V01 = 6,
  UIM_APP_STATE_READY_V01 = 7,
};

// PIN states and ids.
enum {
  UIM_PIN_STATE_UNKNOWN_V01 = 0,
  UIM_PIN_STATE_ENABLED_NOT_VERIFIED_V01 = 1,
  UIM_PIN_STATE_ENABLED_VERIFIED_V01 = 2,
  UIM_PIN_STATE_DISABLED_V01 = 3,
  UIM_PIN_STATE_BLOCKED_V01 = 4,
  UIM_PIN_STATE_PERMANENTLY_BLOCKED_V01 = 5,
};
enum {
  UIM_PIN_ID_PIN_1_V01 = 1,
  UIM_PIN_ID_PIN_2_V01 = 2,
};

// Physical card and slot states of the slot status.
enum {
  UIM_PHYSICAL_CARD_STATE_UNKNOWN_V01 = 0,
  UIM_PHYSICAL_CARD_STATE_ABSENT_V01 = 1,
  UIM_PHYSICAL_CARD_STATE_PRESENT_V01 = 2,
};
enum {
  UIM_PHYSICAL_SLOT_STATE_INACTIVE_V01 = 0,
  UIM_PHYSICAL_SLOT_STATE_ACTIVE_V01 = 1,
};

#define QMI_UIM_AID_MAX_V01 32
#define QMI_UIM_PATH_MAX_V01 10
#define QMI_UIM_CONTENT_TRANSPARENT_MAX_V01 4096
#define QMI_UIM_PIN_MAX_V01 8
#define QMI_UIM_CARDS_MAX_V01 2
#define QMI_UIM_APPS_MAX_V01 8
#define QMI_UIM_PHYSICAL_SLOTS_MAX_V01 5
#define QMI_UIM_ICCID_LEN_MAX_V01 10

enum {
  UIM_SESSION_TYPE_PRIMARY_GW_V01 = 0,
  UIM_SESSION_TYPE_SECONDARY_GW_V01 = 2,
};

struct uim_session_information_type_v01 {
  uint32_t session_type;
  uint32_t aid_len;
  uint8_t aid[QMI_UIM_AID_MAX_V01];
};

struct uim_file_id_type_v01 {
  uint16_t file_id;
  uint32_t path_len;
  uint8_t path[QMI_UIM_PATH_MAX_V01];
};

struct uim_card_result_type_v01 {
  uint8_t sw1;
  uint8_t sw2;
};

struct uim_pin_retries_left_type_v01 {
  uint8_t verify_left;
  uint8_t unblock_left;
};

// 0x0020 read transparent.
struct uim_read_transparent_type_v01 {
  uint16_t offset;
  uint16_t length;  // 0: the whole file
};
struct uim_read_transparent_req_msg_v01 {
  uim_session_information_type_v01 session_information;
  uim_file_id_type_v01 file_id;
  uim_read_transparent_type_v01 read_transparent;
};
struct uim_read_transparent_result_type_v01 {
  uint32_t content_len;
  uint8_t content[QMI_UIM_CONTENT_TRANSPARENT_MAX_V01];
};
struct uim_read_transparent_resp_msg_v01 {
  qmi_response_type_v01 resp;
  uint8_t card_result_valid;
  uim_card_result_type_v01 card_result;
  uint8_t read_result_valid;
  uim_read_transparent_result_type_v01 read_result;
};

// PIN requests; each answers with the attempts left of the PIN it named.
struct uim_pin_resp_msg_v01 {
  qmi_response_type_v01 resp;
  uint8_t retries_left_valid;
  uim_pin_retries_left_type_v01 retries_left;
};

// 0x0025 set PIN protection.
struct uim_set_pin_protection_type_v01 {
  uint32_t pin_id;
  uint32_t pin_operation;  // 0 disable, 1 enable
  uint32_t pin_value_len;
  char pin_value[QMI_UIM_PIN_MAX_V01];
};
struct uim_set_pin_protection_req_msg_v01 {
  uim_session_information_type_v01 session_information;
  uim_set_pin_protection_type_v01 set_pin_protection;
};

// 0x0026 verify PIN.
struct uim_verify_pin_type_v01 {
  uint32_t pin_id;
  uint32_t pin_value_len;
  char pin_value[QMI_UIM_PIN_MAX_V01];
};
struct uim_verify_pin_req_msg_v01 {
  uim_session_information_type_v01 session_information;
  uim_verify_pin_type_v01 verify_pin;
};

// 0x0027 unblock PIN.
struct uim_unblock_pin_type_v01 {
  uint32_t pin_id;
  uint32_t puk_value_len;
  char puk_value[QMI_UIM_PIN_MAX_V01];
  uint32_t new_pin_value_len;
  char new_pin_value[QMI_UIM_PIN_MAX_V01];
};
struct uim_unblock_pin_req_msg_v01 {
  uim_session_information_type_v01 session_information;
  uim_unblock_pin_type_v01 unblock_pin;
};

// 0x0028 change PIN.
struct uim_change_pin_type_v01 {
  uint32_t pin_id;
  uint32_t old_pin_value_len;
  char old_pin_value[QMI_UIM_PIN_MAX_V01];
  uint32_t new_pin_value_len;
  char new_pin_value[QMI_UIM_PIN_MAX_V01];
};
struct uim_change_pin_req_msg_v01 {
  uim_session_information_type_v01 session_information;
  uim_change_pin_type_v01 change_pin;
};

// 0x002E event registration.
struct uim_event_reg_req_msg_v01 {
  uint32_t event_mask;
};
struct uim_event_reg_resp_msg_v01 {
  qmi_response_type_v01 resp;
  uint8_t event_mask_valid;
  uint32_t event_mask;
};

// Card status: up to two cards of up to eight applications each.
struct uim_pin_info_type_v01 {
  uint32_t pin_state;
  uint8_t pin_retries;
  uint8_t puk_retries;
};
struct uim_app_info_type_v01 {
  uint32_t app_type;
  uint32_t app_state;
  uint32_t perso_state;
  uint32_t perso_feature;
  uint8_t perso_retries;
  uint8_t perso_unblock_retries;
  uint32_t aid_value_len;
  uint8_t aid_value[QMI_UIM_AID_MAX_V01];
  uint8_t univ_pin;
  uim_pin_info_type_v01 pin1;
  uim_pin_info_type_v01 pin2;
};
struct uim_card_info_type_v01 {
  uint32_t card_state;
  uim_pin_info_type_v01 upin;
  uint32_t error_code;
  uint32_t app_info_len;
  uim_app_info_type_v01 app_info[QMI_UIM_APPS_MAX_V01];
};
struct uim_card_status_type_v01 {
  uint16_t index_gw_pri;
  uint16_t index_1x_pri;
  uint16_t index_gw_sec;
  uint16_t index_1x_sec;
  uint32_t card_info_len;
  uim_card_info_type_v01 card_info[QMI_UIM_CARDS_MAX_V01];
};

// 0x002F get card status (no request record).
struct uim_get_card_status_resp_msg_v01 {
  qmi_response_type_v01 resp;
  uint8_t card_status_valid;
  uim_card_status_type_v01 card_status;
};

// 0x0032 status-change indication.
struct uim_status_change_ind_msg_v01 {
  uint8_t card_status_valid;
  uim_card_status_type_v01 card_status;
};

// Physical slots.
struct uim_physical_slot_status_type_v01 {
  uint32_t physical_card_status;
  uint32_t physical_slot_state;
  uint8_t logical_slot;  // 1-based, 0 when the slot serves none
  uint32_t iccid_len;
  uint8_t iccid[QMI_UIM_ICCID_LEN_MAX_V01];
};

// 0x0047 get slots status (no request record).
struct uim_get_slots_status_resp_msg_v01 {
  qmi_response_type_v01 resp;
  uint8_t physical_slot_status_valid;
  uint32_t physical_slot_status_len;
  uim_physical_slot_status_type_v01 physical_slot_status[QMI_UIM_PHYSICAL_SLOTS_MAX_V01];
};

// 0x0048 slot-status-change indication.
struct uim_slot_status_change_ind_msg_v01 {
  uint8_t physical_slot_status_valid;
  uint32_t physical_slot_status_len;
  uim_physical_slot_status_type_v01 physical_slot_status[QMI_UIM_PHYSICAL_SLOTS_MAX_V01];
};

// Logical channels and APDUs. Slots are 1-based here.
#define QMI_UIM_APDU_DATA_MAX_V01 1024

// 0x0042 open a logical channel to an application.
struct uim_open_logical_channel_req_msg_v01 {
  uint32_t slot;
  uint8_t aid_valid;
  uint32_t aid_len;
  uint8_t aid[QMI_UIM_AID_MAX_V01];
};
struct uim_logical_channel_resp_msg_v01 {
  qmi_response_type_v01 resp;
  uint8_t channel_id_valid;
  uint8_t channel_id;
};

// 0x003F logical channel: closes the channel named.
struct uim_logical_channel_req_msg_v01 {
  uint32_t slot;
  uint8_t aid_valid;
  uint32_t aid_len;
  uint8_t aid[QMI_UIM_AID_MAX_V01];
  uint8_t channel_id_valid;
  uint8_t channel_id;
};

// 0x003B send a command APDU.
struct uim_send_apdu_req_msg_v01 {
  uint32_t slot;
  uint32_t apdu_len;
  uint8_t apdu[QMI_UIM_APDU_DATA_MAX_V01];
  uint8_t channel_id_valid;
  uint8_t channel_id;
  uint8_t procedure_bytes_valid;
  uint32_t procedure_bytes;  // 1: the card's procedure bytes are handled by the modem
};
struct uim_send_apdu_long_response_type_v01 {
  uint16_t total_length;
  uint32_t token;
};
struct uim_send_apdu_resp_msg_v01 {
  qmi_response_type_v01 resp;
  uint8_t apdu_valid;
  uint32_t apdu_len;
  uint8_t apdu[QMI_UIM_APDU_DATA_MAX_V01];  // data, then SW1 SW2
  uint8_t long_response_valid;
  uim_send_apdu_long_response_type_v01 long_response;
};

// Personalization (SIM lock) of the GW features.
enum {
  UIM_PERSO_FEATURE_GW_NETWORK_V01 = 0,
  UIM_PERSO_FEATURE_GW_NETWORK_SUBSET_V01 = 1,
  UIM_PERSO_FEATURE_GW_SERVICE_PROVIDER_V01 = 2,
  UIM_PERSO_FEATURE_GW_CORPORATE_V01 = 3,
  UIM_PERSO_FEATURE_GW_SIM_V01 = 4,
};
#define QMI_UIM_CK_MAX_V01 16
#define QMI_UIM_DEPERSO_CK_MAX_V01 24
#define QMI_UIM_PERSO_CODES_MAX_V01 32
#define QMI_UIM_MSIN_MAX_V01 10

struct uim_perso_network_type_v01 {
  char mcc[3];
  uint32_t mnc_len;
  char mnc[3];
};
struct uim_perso_gw_sp_type_v01 {
  uim_perso_network_type_v01 network;
  uint8_t gid1;
};
struct uim_perso_gw_sim_type_v01 {
  uim_perso_network_type_v01 network;
  uint32_t msin_len;
  char msin[QMI_UIM_MSIN_MAX_V01];
};

// 0x004C personalization: activates a feature with its codes.
struct uim_personalization_req_msg_v01 {
  uint32_t ck_value_len;
  char ck_value[QMI_UIM_CK_MAX_V01];
  uint8_t feature_gw_network_perso_valid;
  uint32_t feature_gw_network_perso_len;
  uim_perso_network_type_v01 feature_gw_network_perso[QMI_UIM_PERSO_CODES_MAX_V01];
  uint8_t feature_gw_sp_perso_valid;
  uint32_t feature_gw_sp_perso_len;
  uim_perso_gw_sp_type_v01 feature_gw_sp_perso[QMI_UIM_PERSO_CODES_MAX_V01];
  uint8_t feature_gw_sim_perso_valid;
  uint32_t feature_gw_sim_perso_len;
  uim_perso_gw_sim_type_v01 feature_gw_sim_perso[QMI_UIM_PERSO_CODES_MAX_V01];
};
struct uim_personalization_resp_msg_v01 {
  qmi_response_type_v01 resp;
};

// 0x0029 depersonalization: deactivates (operation 0) a feature with its control key.
struct uim_depersonalization_type_v01 {
  uint32_t feature;
  uint32_t operation;
  uint32_t ck_value_len;
  char ck_value[QMI_UIM_DEPERSO_CK_MAX_V01];
};
struct uim_depersonalization_req_msg_v01 {
  uim_depersonalization_type_v01 depersonalization;
};
struct uim_depersonalization_resp_msg_v01 {
  qmi_response_type_v01 resp;
  uint8_t retries_left_valid;
  uim_pin_retries_left_type_v01 retries_left;
};
