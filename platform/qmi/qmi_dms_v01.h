// Device management service (DMS): message ids, records and service object. Records are zeroed by
// the sender; an optional field is present when its _valid byte is 1.
#pragma once

#include <cstdint>

#include "qmi_idl.h"

#define DMS_V01_IDL_MAJOR_VERS 0x01
#define DMS_V01_IDL_MINOR_VERS 0x4D
#define DMS_V01_IDL_TOOL_VERS 0x06
#define QMI_DMS_SERVICE_ID_V01 0x02

qmi_idl_service_object_type dms_get_service_object_internal_v01(int32_t idl_maj_version,
                                                                int32_t idl_min_version,
                                                                int32_t library_version);
#define dms_get_service_object_v01()                                                          \
  dms_get_service_object_internal_v01(DMS_V01_IDL_MAJOR_VERS, DMS_V01_IDL_MINOR_VERS,        \
                                      DMS_V01_IDL_TOOL_VERS)

enum {
  QMI_DMS_SET_EVENT_REPORT_REQ_V01 = 0x0001,
  QMI_DMS_EVENT_REPORT_IND_V01 = 0x0001,
  QMI_DMS_GET_DEVICE_MFR_REQ_V01 = 0x0021,
  QMI_DMS_GET_DEVICE_REV_ID_REQ_V01 = 0x0023,
  QMI_DMS_GET_MSISDN_REQ_V01 = 0x0024,
  QMI_DMS_GET_DEVICE_SERIAL_NUMBERS_REQ_V01 = 0x0025,
  QMI_DMS_GET_OPERATING_MODE_REQ_V01 = 0x002D,
  QMI_DMS_SET_OPERATING_MODE_REQ_V01 = 0x002E,
  QMI_DMS_GET_BAND_CAPABILITY_REQ_V01 = 0x0045,
  QMI_DMS_SET_AP_SW_VERSION_REQ_V01 = 0x0056,
  QMI_DMS_GET_MANUFACTURER_NAME_REQ_V01 = 0x0077,
  QMI_DMS_GET_HW_VERSION_REQ_V01 = 0x0078,
  QMI_DMS_GET_MODEL_ID_REQ_V01 = 0x0079,
  QMI_DMS_GET_FACTORY_SN_REQ_V01 = 0x007A,
  QMI_DMS_SET_FACTORY_SN_REQ_V01 = 0x007B,
};

// Operating modes; a set request accepts 0 to 9.
enum {
  DMS_OP_MODE_ONLINE_V01 = 0,
  DMS_OP_MODE_LOW_POWER_V01 = 1,
  DMS_OP_MODE_FACTORY_TEST_MODE_V01 = 2,
  DMS_OP_MODE_OFFLINE_V01 = 3,
  DMS_OP_MODE_RESETTING_V01 = 4,
  DMS_OP_MODE_SHUTTING_DOWN_V01 = 5,
  DMS_OP_MODE_PERSISTENT_LOW_POWER_V01 = 6,
  DMS_OP_MODE_MODE_ONLY_LOW_POWER_V01 = 7,
  DMS_OP_MODE_NET_TEST_GW_V01 = 8,
  DMS_OP_MODE_CAMP_ONLY_V01 = 9,
};

#define QMI_DMS_MFR_MAX_V01 128
#define QMI_DMS_REV_ID_MAX_V01 256
#define QMI_DMS_VOICE_NUMBER_MAX_V01 82
#define QMI_DMS_IMEI_MAX_V01 32
#define QMI_DMS_IMEISV_MAX_V01 32
#define QMI_DMS_LTE_BANDS_MAX_V01 128
#define QMI_DMS_AP_SW_VERSION_MAX_V01 33
#define QMI_DMS_MANUFACTURER_NAME_MAX_V01 128
#define QMI_DMS_HW_VERSION_MAX_V01 64
#define QMI_DMS_MODEL_ID_MAX_V01 32
#define QMI_DMS_FACTORY_SN_MAX_V01 36

// Responses that carry nothing but the header.
struct dms_basic_resp_msg_v01 {
  qmi_response_type_v01 resp;
};

// Requests sent with one placeholder byte (0).
struct dms_placeholder_req_msg_v01 {
  uint8_t placeholder;
};

// 0x0001 set event report: only operating-mode reporting is offered.
struct dms_set_event_report_req_msg_v01 {
  uint8_t report_operating_mode_valid;
  uint8_t report_operating_mode;  // 1: report operating-mode changes
};

// 0x0001 event-report indication (3824 bytes decoded).
struct dms_event_report_ind_msg_v01 {
  uint8_t operating_mode_valid;
  uint32_t operating_mode;
  uint8_t reserved[3816];
};
static_assert(sizeof(dms_event_report_ind_msg_v01) == 3824, "event report record");

// 0x0021 get device manufacturer.
struct dms_get_device_mfr_resp_msg_v01 {
  qmi_response_type_v01 resp;
  char device_manufacturer[QMI_DMS_MFR_MAX_V01 + 1];
};

// 0x0023 get revision id.
struct dms_get_device_rev_id_resp_msg_v01 {
  qmi_response_type_v01 resp;
  char device_rev_id[QMI_DMS_REV_ID_MAX_V01 + 1];
};

// 0x0024 get MSISDN.
struct dms_get_msisdn_resp_msg_v01 {
  qmi_response_type_v01 resp;
  char voice_number[QMI_DMS_VOICE_NUMBER_MAX_V01 + 1];
};

// 0x0025 get serial numbers (368 bytes). The IMEISV SVN is a hexadecimal text.
struct dms_get_device_serial_numbers_resp_msg_v01 {
  qmi_response_type_v01 resp;
  uint8_t imei_valid;
  char imei[QMI_DMS_IMEI_MAX_V01 + 1];
  uint8_t imeisv_svn_valid;
  char imeisv_svn[QMI_DMS_IMEISV_MAX_V01 + 1];
  uint8_t reserved[292];
};
static_assert(sizeof(dms_get_device_serial_numbers_resp_msg_v01) == 368, "serial numbers record");

// 0x002D get operating mode.
struct dms_get_operating_mode_resp_msg_v01 {
  qmi_response_type_v01 resp;
  uint32_t operating_mode;
};

// 0x002E set operating mode.
struct dms_set_operating_mode_req_msg_v01 {
  uint32_t operating_mode;
};

// 0x0045 get band capability (request: placeholder byte).
struct dms_get_band_capability_resp_msg_v01 {
  qmi_response_type_v01 resp;
  uint64_t band_capability;
  uint8_t lte_band_capability_valid;
  uint64_t lte_band_capability;
  uint8_t supported_lte_bands_valid;
  uint32_t supported_lte_bands_len;
  uint16_t supported_lte_bands[QMI_DMS_LTE_BANDS_MAX_V01];
};

// 0x0056 set application-processor software version.
struct dms_set_ap_sw_version_req_msg_v01 {
  char ap_sw_version[QMI_DMS_AP_SW_VERSION_MAX_V01];
};

// 0x0077 get manufacturer name.
struct dms_get_manufacturer_name_resp_msg_v01 {
  qmi_response_type_v01 resp;
  uint32_t name_len;
  uint8_t name[QMI_DMS_MANUFACTURER_NAME_MAX_V01];
};

// 0x0078 get hardware version (request: placeholder byte).
struct dms_get_hw_version_resp_msg_v01 {
  qmi_response_type_v01 resp;
  uint32_t hw_version_len;
  uint8_t hw_version[QMI_DMS_HW_VERSION_MAX_V01];
};

// 0x0079 get model id.
struct dms_get_model_id_resp_msg_v01 {
  qmi_response_type_v01 resp;
  uint32_t model_id_len;
  uint8_t model_id[QMI_DMS_MODEL_ID_MAX_V01];
};

// 0x007A get factory serial number.
struct dms_get_factory_sn_resp_msg_v01 {
  qmi_response_type_v01 resp;
  uint32_t factory_sn_len;
  uint8_t factory_sn[QMI_DMS_FACTORY_SN_MAX_V01];
};

// 0x007B set factory serial number.
struct dms_set_factory_sn_req_msg_v01 {
  uint32_t factory_sn_len;
  uint8_t factory_sn[QMI_DMS_FACTORY_SN_MAX_V01];
};
