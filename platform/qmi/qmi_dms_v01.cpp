/*
 * Describes the device management service to the QMI layer. Each table row gives one message id's
 * request, response and decoded indication record sizes, plus a printable name. The service object
 * bundles the table with the service id and IDL versions. The get-service-object call hands the
 * object out only when vant_qmi_service_object_check accepts the caller's versions. Messages are
 * then found with vant_qmi_find_msg, which returns the first row with a matching id, so each id
 * must appear in one row only.
 */
#include "qmi_dms_v01.h"

namespace {

// Builds one row; #id turns the enumerator into the row's name, so the name always matches the
// constant.
#define DMS_MSG(id, req, resp, ind) {id, req, resp, ind, #id}

// One row per message id; the set-event-report request and the event-report indication share 0x0001.
const vant_qmi_msg_desc dms_msgs[] = {
    {QMI_DMS_SET_EVENT_REPORT_REQ_V01, sizeof(dms_set_event_report_req_msg_v01),
     sizeof(dms_basic_resp_msg_v01), sizeof(dms_event_report_ind_msg_v01),
     "QMI_DMS_SET_EVENT_REPORT_REQ_V01"},
    DMS_MSG(QMI_DMS_GET_DEVICE_MFR_REQ_V01, 0, sizeof(dms_get_device_mfr_resp_msg_v01), 0),
    DMS_MSG(QMI_DMS_GET_DEVICE_REV_ID_REQ_V01, 0, sizeof(dms_get_device_rev_id_resp_msg_v01), 0),
    DMS_MSG(QMI_DMS_GET_MSISDN_REQ_V01, 0, sizeof(dms_get_msisdn_resp_msg_v01), 0),
    DMS_MSG(QMI_DMS_GET_DEVICE_SERIAL_NUMBERS_REQ_V01, 0,
            sizeof(dms_get_device_serial_numbers_resp_msg_v01), 0),
    DMS_MSG(QMI_DMS_GET_OPERATING_MODE_REQ_V01, 0, sizeof(dms_get_operating_mode_resp_msg_v01), 0),
    DMS_MSG(QMI_DMS_SET_OPERATING_MODE_REQ_V01, sizeof(dms_set_operating_mode_req_msg_v01),
            sizeof(dms_basic_resp_msg_v01), 0),
    DMS_MSG(QMI_DMS_GET_BAND_CAPABILITY_REQ_V01, sizeof(dms_placeholder_req_msg_v01),
            sizeof(dms_get_band_capability_resp_msg_v01), 0),
    DMS_MSG(QMI_DMS_SET_AP_SW_VERSION_REQ_V01, sizeof(dms_set_ap_sw_version_req_msg_v01),
            sizeof(dms_basic_resp_msg_v01), 0),
    DMS_MSG(QMI_DMS_GET_MANUFACTURER_NAME_REQ_V01, 0,
            sizeof(dms_get_manufacturer_name_resp_msg_v01), 0),
    DMS_MSG(QMI_DMS_GET_HW_VERSION_REQ_V01, sizeof(dms_placeholder_req_msg_v01),
            sizeof(dms_get_hw_version_resp_msg_v01), 0),
    DMS_MSG(QMI_DMS_GET_MODEL_ID_REQ_V01, 0, sizeof(dms_get_model_id_resp_msg_v01), 0),
    DMS_MSG(QMI_DMS_GET_FACTORY_SN_REQ_V01, 0, sizeof(dms_get_factory_sn_resp_msg_v01), 0),
    DMS_MSG(QMI_DMS_SET_FACTORY_SN_REQ_V01, sizeof(dms_set_factory_sn_req_msg_v01),
            sizeof(dms_basic_resp_msg_v01), 0),
};

// msg_count is derived from the array, so adding a row needs no other change. A request size of 0
// means the request carries no record, and an indication size of 0 means no indication for that
// id.
const vant_qmi_service_object dms_service = {
    QMI_DMS_SERVICE_ID_V01, "dms", DMS_V01_IDL_MAJOR_VERS, DMS_V01_IDL_MINOR_VERS,
    DMS_V01_IDL_TOOL_VERS, dms_msgs, sizeof dms_msgs / sizeof dms_msgs[0],
};

}  // namespace

qmi_idl_service_object_type dms_get_service_object_internal_v01(int32_t idl_maj_version,
                                                                int32_t idl_min_version,
                                                                int32_t library_version)
{
  // A client with a different minor version still gets the object. A negative or different major
  // or library version gets null.
  return vant_qmi_service_object_check(&dms_service, idl_maj_version, idl_min_version,
                                       library_version);
}
