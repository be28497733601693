// Messages of the positioning (LOC) service as this system's location API and the simulated
// engine exchange them. Every request is answered by an indication of the same id whose record
// starts with the status word; NMEA sentences and position reports are event indications.
//
// On the simulated modem each request's response record is a vant_loc_resp_hdr followed by the
// answering indication's record.
#pragma once

#include <cstddef>
#include <cstdint>

#include "qmi_idl.h"

#define VANT_LOC_SERVICE_ID_V02 0x10
#define VANT_LOC_V02_IDL_MAJOR_VERS 0x02
#define VANT_LOC_V02_IDL_MINOR_VERS 0x01
#define VANT_LOC_V02_IDL_TOOL_VERS 0x06

enum vant_loc_msg_id {
  VANT_LOC_REG_EVENTS_V02 = 0x0021,
  VANT_LOC_START_V02 = 0x0022,
  VANT_LOC_STOP_V02 = 0x0023,
  VANT_LOC_EVENT_POSITION_REPORT_IND_V02 = 0x0024,
  VANT_LOC_EVENT_NMEA_IND_V02 = 0x0026,
  VANT_LOC_EVENT_ENGINE_STATE_IND_V02 = 0x002F,
  VANT_LOC_SET_ENGINE_LOCK_V02 = 0x003A,
  VANT_LOC_GET_ENGINE_LOCK_V02 = 0x003B,
  VANT_LOC_SET_SERVER_V02 = 0x0042,
  VANT_LOC_GET_SERVER_V02 = 0x0043,
  VANT_LOC_DELETE_ASSIST_DATA_V02 = 0x0044,
  VANT_LOC_SET_OPERATION_MODE_V02 = 0x004A,
  VANT_LOC_SET_PROTOCOL_CONFIG_V02 = 0x0054,
  VANT_LOC_GET_PROTOCOL_CONFIG_V02 = 0x0055,
  VANT_LOC_INJECT_SUPL_CERT_V02 = 0x005C,
  VANT_LOC_DELETE_SUPL_CERT_V02 = 0x005D,
  VANT_LOC_DELETE_GNSS_SERVICE_DATA_V02 = 0x00A6,
  VANT_LOC_REG_MASTER_CLIENT_V02 = 0x00BA,
};

// Status words of an answering indication (and of the client calls).
enum vant_loc_status {
  VANT_LOC_SUCCESS = 0,
  VANT_LOC_GENERAL_FAILURE = 1,
  VANT_LOC_UNSUPPORTED = 2,
  VANT_LOC_INVALID_PARAMETER = 3,
  VANT_LOC_ENGINE_BUSY = 4,
  VANT_LOC_PHONE_OFFLINE = 5,
  VANT_LOC_TIMEOUT = 6,
};

// Event mask bits of a client.
#define VANT_LOC_EVENT_MASK_POSITION_REPORT 0x1ull
#define VANT_LOC_EVENT_MASK_NMEA 0x4ull

enum {
  VANT_LOC_NMEA_STRING_MAX = 200,
  VANT_LOC_SERVER_URL_MAX = 255,
  VANT_LOC_SUPL_CERT_MAX = 2000,
};

enum vant_loc_server_type { VANT_LOC_SERVER_TYPE_UMTS_SLP = 3 };
enum { VANT_LOC_SERVER_ADDR_TYPE_URL = 0x04 };
enum {
  VANT_LOC_PROTOCOL_SUPL_SECURITY = 0x1,
  VANT_LOC_PROTOCOL_SUPL_VERSION = 0x4,
};

struct vant_loc_resp_hdr {
  qmi_response_type_v01 resp;
};

// Status-only indication.
struct vant_loc_status_ind {
  uint32_t status;
};

struct vant_loc_reg_events_req {
  uint64_t eventRegMask;
};

struct vant_loc_start_req {
  uint8_t sessionId;
  uint8_t fixRecurrence_valid;
  uint32_t fixRecurrence;  // 1 periodic, 2 single
  uint8_t horizontalAccuracyLevel_valid;
  uint32_t horizontalAccuracyLevel;  // 1 low, 2 medium, 3 high
  uint8_t intermediateReportState_valid;
  uint32_t intermediateReportState;
  uint8_t minInterval_valid;
  uint32_t minInterval;  // ms
};

struct vant_loc_stop_req {
  uint8_t sessionId;
};

struct vant_loc_position_report_ind {
  uint32_t sessionStatus;
  uint8_t sessionId;
  uint8_t latitude_valid;
  double latitude;
  uint8_t longitude_valid;
  double longitude;
  uint8_t altitudeWrtEllipsoid_valid;
  float altitudeWrtEllipsoid;
};

struct vant_loc_nmea_ind {
  char nmea[VANT_LOC_NMEA_STRING_MAX + 1];
};

struct vant_loc_set_engine_lock_req {
  uint32_t lockType;  // 1 none, 2 MI locked, 3 MT locked, 4 all locked
};

struct vant_loc_get_engine_lock_ind {
  uint32_t status;
  uint8_t lockType_valid;
  uint32_t lockType;
};

struct vant_loc_set_server_req {
  uint32_t serverType;
  uint8_t urlAddr_valid;
  char urlAddr[VANT_LOC_SERVER_URL_MAX + 1];
};

struct vant_loc_get_server_req {
  uint32_t serverType;
  uint8_t serverAddrTypeMask_valid;
  uint8_t serverAddrTypeMask;
};

struct vant_loc_get_server_ind {
  uint32_t status;
  uint32_t serverType;
  uint8_t urlAddr_valid;
  char urlAddr[VANT_LOC_SERVER_URL_MAX + 1];
};

struct vant_loc_delete_assist_data_req {
  uint8_t deleteAllFlag;
  uint8_t deleteGnssDataMask_valid;
  uint64_t deleteGnssDataMask;
};

struct vant_loc_set_operation_mode_req {
  uint32_t operationMode;  // 1 default, 2 MS-based, 3 MS-assisted, 4 standalone, 5 cell id, 6 WWAN
  uint8_t minInterval_valid;
  uint32_t minInterval;
};

struct vant_loc_set_protocol_config_req {
  uint8_t suplSecurity_valid;
  uint8_t suplSecurity;
  uint8_t suplVersion_valid;
  uint32_t suplVersion;  // 1 SUPL 1.0, 2 SUPL 2.0, 3 SUPL 2.0.2, 4 SUPL 2.0.4
};

struct vant_loc_set_protocol_config_ind {
  uint32_t status;
  uint8_t failedProtocolConfigParamMask_valid;
  uint64_t failedProtocolConfigParamMask;
};

struct vant_loc_get_protocol_config_req {
  uint64_t getProtocolConfigParamMask;
};

struct vant_loc_get_protocol_config_ind {
  uint32_t status;
  uint8_t suplSecurity_valid;
  uint8_t suplSecurity;
  uint8_t suplVersion_valid;
  uint32_t suplVersion;
};

struct vant_loc_inject_supl_cert_req {
  uint8_t suplCertId;
  uint32_t suplCertData_len;
  uint8_t suplCertData[VANT_LOC_SUPL_CERT_MAX];
};

struct vant_loc_delete_supl_cert_req {
  uint8_t suplCertId_valid;
  uint8_t suplCertId;
};

struct vant_loc_delete_gnss_service_data_req {
  uint8_t deleteAllFlag;
  uint8_t deleteSatelliteData_valid;
  uint32_t system;                   // constellation mask
  uint32_t deleteSatelliteDataMask;  // 0x01 ephemeris
};

struct vant_loc_reg_master_client_req {
  uint32_t key;
};

// The service object of the LOC service.
qmi_idl_service_object_type vant_loc_get_service_object_internal_v02(int32_t idl_maj_version,
                                                                     int32_t idl_min_version,
                                                                     int32_t library_version);
#define vant_loc_get_service_object_v02()                                          \
  vant_loc_get_service_object_internal_v02(VANT_LOC_V02_IDL_MAJOR_VERS,            \
                                           VANT_LOC_V02_IDL_MINOR_VERS,            \
                                           VANT_LOC_V02_IDL_TOOL_VERS)

// Size of the answering indication record of a request id; 0 for an unknown one.
size_t vant_loc_answer_size(unsigned msg_id);
