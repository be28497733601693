// Wireless messaging service (WMS): message ids, records and service object. Records are zeroed
// by the sender; an optional field is present when its _valid byte is 1.
#pragma once

#include <cstdint>

#include "qmi_idl.h"

#define WMS_V01_IDL_MAJOR_VERS 0x01
#define WMS_V01_IDL_MINOR_VERS 0x23
#define WMS_V01_IDL_TOOL_VERS 0x06
#define QMI_WMS_SERVICE_ID_V01 0x05

qmi_idl_service_object_type wms_get_service_object_internal_v01(int32_t idl_maj_version,
                                                                int32_t idl_min_version,
                                                                int32_t library_version);
#define wms_get_service_object_v01()                                                          \
  wms_get_service_object_internal_v01(WMS_V01_IDL_MAJOR_VERS, WMS_V01_IDL_MINOR_VERS,        \
                                      WMS_V01_IDL_TOOL_VERS)

enum {
  QMI_WMS_SET_EVENT_REPORT_REQ_V01 = 0x0001,
  QMI_WMS_EVENT_REPORT_IND_V01 = 0x0001,
  QMI_WMS_RAW_SEND_REQ_V01 = 0x0020,
  QMI_WMS_RAW_WRITE_REQ_V01 = 0x0021,
  QMI_WMS_RAW_READ_REQ_V01 = 0x0022,
  QMI_WMS_MODIFY_TAG_REQ_V01 = 0x0023,
  QMI_WMS_DELETE_REQ_V01 = 0x0024,
  QMI_WMS_LIST_MESSAGES_REQ_V01 = 0x0031,
  QMI_WMS_SET_ROUTES_REQ_V01 = 0x0032,
  QMI_WMS_GET_ROUTES_REQ_V01 = 0x0033,
  QMI_WMS_GET_SMSC_ADDRESS_REQ_V01 = 0x0034,
  QMI_WMS_SET_SMSC_ADDRESS_REQ_V01 = 0x0035,
  QMI_WMS_GET_STORE_MAX_SIZE_REQ_V01 = 0x0036,
  QMI_WMS_SEND_ACK_REQ_V01 = 0x0037,
  QMI_WMS_MEMORY_FULL_IND_V01 = 0x003F,
  QMI_WMS_SEND_FROM_MEM_STORE_REQ_V01 = 0x0042,
  QMI_WMS_INDICATION_REGISTER_REQ_V01 = 0x0047,
  QMI_WMS_GET_TRANSPORT_LAYER_INFO_REQ_V01 = 0x0048,
  QMI_WMS_TRANSPORT_LAYER_INFO_IND_V01 = 0x0049,
  QMI_WMS_GET_TRANSPORT_NW_REG_INFO_REQ_V01 = 0x004A,
  QMI_WMS_TRANSPORT_NW_REG_INFO_IND_V01 = 0x004B,
  QMI_WMS_GET_DOMAIN_PREF_CONFIG_REQ_V01 = 0x0051,
  QMI_WMS_SET_DOMAIN_PREF_CONFIG_REQ_V01 = 0x0052,
  QMI_WMS_GET_SERVICE_READY_STATUS_REQ_V01 = 0x005C,
  QMI_WMS_SERVICE_READY_IND_V01 = 0x005D,
};

// Storages, message tags, formats and message modes.
enum {
  WMS_STORAGE_TYPE_UIM_V01 = 0,
  WMS_STORAGE_TYPE_NV_V01 = 1,
  WMS_TAG_TYPE_MT_READ_V01 = 0,
  WMS_TAG_TYPE_MT_NOT_READ_V01 = 1,
  WMS_TAG_TYPE_MO_SENT_V01 = 2,
  WMS_TAG_TYPE_MO_NOT_SENT_V01 = 3,
  WMS_MESSAGE_FORMAT_CDMA_V01 = 0,
  WMS_MESSAGE_FORMAT_GW_PP_V01 = 6,
  WMS_MESSAGE_FORMAT_GW_BC_V01 = 7,
  WMS_MESSAGE_FORMAT_MWI_V01 = 8,
  WMS_MESSAGE_MODE_GW_V01 = 1,
  WMS_MESSAGE_PROTOCOL_WCDMA_V01 = 1,
};

#define WMS_MESSAGE_LENGTH_MAX_V01 255
#define WMS_MESSAGE_TUPLE_MAX_V01 255
#define WMS_ROUTE_TUPLE_MAX_V01 10
#define WMS_ADDRESS_DIGIT_MAX_V01 21
#define WMS_ADDRESS_TYPE_MAX_V01 3
#define WMS_SMSC_FIELD_MAX_V01 21

struct wms_basic_resp_msg_v01 {
  qmi_response_type_v01 resp;
};

// Storage and message mode, the request of list, store size and several others.
struct wms_mode_v01 {
  uint8_t message_mode_valid;
  uint32_t message_mode;
};

// 0x0001 set event report: new-message and MWI reports.
struct wms_set_event_report_req_msg_v01 {
  uint8_t report_mt_message_valid;
  uint8_t report_mt_message;
  uint8_t report_mwi_message_valid;
  uint8_t report_mwi_message;
};

struct wms_mt_message_type_v01 {
  uint32_t storage_type;
  uint32_t storage_index;
};

struct wms_transfer_route_mt_message_type_v01 {
  uint8_t ack_indicator;
  uint32_t transaction_id;
  uint32_t format;
  uint32_t data_len;
  uint8_t data[WMS_MESSAGE_LENGTH_MAX_V01];
};

// 0x0001 event-report indication.
struct wms_event_report_ind_msg_v01 {
  uint8_t mt_message_valid;
  wms_mt_message_type_v01 mt_message;
  uint8_t transfer_route_mt_message_valid;
  wms_transfer_route_mt_message_type_v01 transfer_route_mt_message;
  uint8_t mt_message_smsc_address_valid;
  uint32_t mt_message_smsc_address_len;
  uint8_t mt_message_smsc_address[WMS_SMSC_FIELD_MAX_V01];
  uint8_t sms_on_ims_valid;
  uint8_t sms_on_ims;
};

// Why a send failed, in the answers of both send requests.
struct wms_send_failure_v01 {
  uint8_t cause_code_valid;
  uint32_t cause_code;
  uint8_t error_class_valid;
  uint32_t error_class;
  uint8_t gw_cause_info_valid;
  uint16_t rp_cause;
  uint8_t tp_cause;
  uint8_t delivery_failure_valid;
  uint32_t delivery_failure;
};

// 0x0020 raw send.
struct wms_raw_send_req_msg_v01 {
  uint32_t format;
  uint32_t raw_message_len;
  uint8_t raw_message[WMS_MESSAGE_LENGTH_MAX_V01];
};
struct wms_raw_send_resp_msg_v01 {
  qmi_response_type_v01 resp;
  uint16_t message_id;
  wms_send_failure_v01 failure;
};

// 0x0021 raw write.
struct wms_raw_write_req_msg_v01 {
  uint32_t storage_type;
  uint32_t format;
  uint32_t raw_message_len;
  uint8_t raw_message[WMS_MESSAGE_LENGTH_MAX_V01];
  uint8_t tag_type_valid;
  uint32_t tag_type;
};
struct wms_raw_write_resp_msg_v01 {
  qmi_response_type_v01 resp;
  uint32_t storage_index;
};

// 0x0022 raw read.
struct wms_raw_read_req_msg_v01 {
  uint32_t storage_type;
  uint32_t storage_index;
  wms_mode_v01 mode;
};
struct wms_raw_read_resp_msg_v01 {
  qmi_response_type_v01 resp;
  uint32_t tag_type;
  uint32_t format;
  uint32_t data_len;
  uint8_t data[WMS_MESSAGE_LENGTH_MAX_V01];
};

// 0x0023 modify tag.
struct wms_modify_tag_req_msg_v01 {
  uint32_t storage_type;
  uint32_t storage_index;
  uint32_t tag_type;
  wms_mode_v01 mode;
};

// 0x0024 delete: by index or by tag; neither deletes the whole storage.
struct wms_delete_req_msg_v01 {
  uint32_t storage_type;
  uint8_t index_valid;
  uint32_t index;
  uint8_t tag_type_valid;
  uint32_t tag_type;
  wms_mode_v01 mode;
};

// 0x0031 list messages.
struct wms_list_messages_req_msg_v01 {
  uint32_t storage_type;
  uint8_t tag_type_valid;
  uint32_t tag_type;
  wms_mode_v01 mode;
};
struct wms_message_tuple_type_v01 {
  uint32_t message_index;
  uint32_t tag_type;
};
struct wms_list_messages_resp_msg_v01 {
  qmi_response_type_v01 resp;
  uint32_t message_tuple_len;
  wms_message_tuple_type_v01 message_tuple[WMS_MESSAGE_TUPLE_MAX_V01];
};

// 0x0032 set routes, 0x0033 get routes. Receipt actions: 1 store and notify, 2 transfer only,
// 3 transfer and acknowledge.
struct wms_route_type_v01 {
  uint32_t route_type;
  uint32_t route_class;
  uint32_t route_memory;
  uint32_t route_value;
};
struct wms_set_routes_req_msg_v01 {
  uint32_t route_list_len;
  wms_route_type_v01 route_list[WMS_ROUTE_TUPLE_MAX_V01];
  uint8_t transfer_ind_valid;
  uint32_t transfer_ind;
};
struct wms_get_routes_resp_msg_v01 {
  qmi_response_type_v01 resp;
  uint32_t route_list_len;
  wms_route_type_v01 route_list[WMS_ROUTE_TUPLE_MAX_V01];
  uint8_t transfer_ind_valid;
  uint32_t transfer_ind;
};

// 0x0034 get SMSC address: the type and the digits are not terminated inside their fields.
struct wms_get_smsc_address_resp_msg_v01 {
  qmi_response_type_v01 resp;
  char smsc_address_type[WMS_ADDRESS_TYPE_MAX_V01];
  uint32_t smsc_address_digits_len;
  char smsc_address_digits[WMS_ADDRESS_DIGIT_MAX_V01];
};

// 0x0035 set SMSC address.
struct wms_set_smsc_address_req_msg_v01 {
  char smsc_address_digits[WMS_ADDRESS_DIGIT_MAX_V01 + 1];
  uint8_t smsc_address_type_valid;
  char smsc_address_type[WMS_ADDRESS_TYPE_MAX_V01 + 1];
};

// 0x0036 get store max size.
struct wms_get_store_max_size_req_msg_v01 {
  uint32_t storage_type;
  wms_mode_v01 mode;
};
struct wms_get_store_max_size_resp_msg_v01 {
  qmi_response_type_v01 resp;
  uint32_t mem_store_max_size;
  uint8_t free_slots_valid;
  uint32_t free_slots;
};

// 0x0037 send acknowledgement.
struct wms_send_ack_req_msg_v01 {
  uint32_t transaction_id;
  uint32_t message_protocol;
  uint8_t success;
};
struct wms_send_ack_resp_msg_v01 {
  qmi_response_type_v01 resp;
  uint8_t failure_cause_valid;
  uint32_t failure_cause;
};

// 0x003F memory-full indication.
struct wms_memory_full_ind_msg_v01 {
  uint32_t storage_type;
  uint32_t message_mode;
};

// 0x0042 send from memory store.
struct wms_send_from_mem_store_req_msg_v01 {
  uint32_t storage_type;
  uint32_t storage_index;
  wms_mode_v01 mode;
};
struct wms_send_from_mem_store_resp_msg_v01 {
  qmi_response_type_v01 resp;
  uint8_t message_id_valid;
  uint16_t message_id;
  wms_send_failure_v01 failure;
};

// 0x0047 indication register: transport layer, network registration, call status, service ready.
struct wms_indication_register_req_msg_v01 {
  uint8_t reg_transport_layer_info_events_valid;
  uint8_t reg_transport_layer_info_events;
  uint8_t reg_transport_nw_reg_info_events_valid;
  uint8_t reg_transport_nw_reg_info_events;
  uint8_t reg_call_status_info_events_valid;
  uint8_t reg_call_status_info_events;
  uint8_t reg_service_ready_events_valid;
  uint8_t reg_service_ready_events;
  uint8_t reg_broadcast_config_events_valid;
  uint8_t reg_broadcast_config_events;
};

// 0x0048 transport layer, and its 0x0049 indication.
struct wms_get_transport_layer_resp_msg_v01 {
  qmi_response_type_v01 resp;
  uint8_t registered_ind_valid;
  uint8_t registered_ind;
};
struct wms_transport_layer_info_ind_msg_v01 {
  uint8_t registered_ind;
};

// 0x004A network registration, and its 0x004B indication.
struct wms_get_transport_nw_reg_resp_msg_v01 {
  qmi_response_type_v01 resp;
  uint8_t transport_nw_reg_status_valid;
  uint32_t transport_nw_reg_status;
};
struct wms_transport_nw_reg_info_ind_msg_v01 {
  uint32_t transport_nw_reg_status;
};

// 0x0051 get and 0x0052 set domain preference (GW: 0 CS preferred, 1 PS preferred, 2 CS only,
// 3 PS only).
struct wms_get_domain_pref_config_resp_msg_v01 {
  qmi_response_type_v01 resp;
  uint8_t gw_domain_pref_valid;
  uint32_t gw_domain_pref;
  uint8_t lte_domain_pref_valid;
  uint32_t lte_domain_pref;
};
struct wms_set_domain_pref_config_req_msg_v01 {
  uint8_t gw_domain_pref_valid;
  uint32_t gw_domain_pref;
  uint8_t lte_domain_pref_valid;
  uint32_t lte_domain_pref;
};
struct wms_set_domain_pref_config_resp_msg_v01 {
  qmi_response_type_v01 resp;
  uint8_t gw_domain_pref_outcome_valid;
  uint16_t gw_domain_pref_outcome;
};

// 0x005C service ready status, and its 0x005D indication (0: not ready).
struct wms_get_service_ready_status_resp_msg_v01 {
  qmi_response_type_v01 resp;
  uint8_t registration_ind_valid;
  uint8_t registration_ind;
  uint8_t ready_status_valid;
  uint32_t ready_status;
};
struct wms_service_ready_ind_msg_v01 {
  uint32_t ready_status;
};
