/*
 * Describes each WMS message as a row of request, response and indication record sizes, and
 * publishes the rows as the wms service object. The getter hands the caller's version numbers and
 * that object to vant_qmi_service_object_check and returns its result, so the table is the one
 * place where a message's record sizes are set. A size of 0 marks a direction the message does not
 * have.
 */
#include "qmi_wms_v01.h"

namespace {

// Each row is id, request size, response size, indication size and the id's own spelling, which
// #id turns into a string such as "QMI_WMS_RAW_SEND_REQ_V01".
#define WMS_MSG(id, req, resp, ind) {id, req, resp, ind, #id}
// Response size for the requests whose answer is only the result record, such as modify tag,
// delete and set routes.
constexpr uint32_t basic = sizeof(wms_basic_resp_msg_v01);

// Rows run in ascending id order. Requests without a request record carry 0 as request size, as
// get routes and get SMSC address do, and indication-only ids carry 0 for both request and
// response. The 0x0001 row is the only one with both a response and an indication size, so one
// lookup of that id serves both directions.
const vant_qmi_msg_desc wms_msgs[] = {
    // The set-event-report request and the event-report indication share 0x0001.
    WMS_MSG(QMI_WMS_SET_EVENT_REPORT_REQ_V01, sizeof(wms_set_event_report_req_msg_v01), basic,
            sizeof(wms_event_report_ind_msg_v01)),
    WMS_MSG(QMI_WMS_RAW_SEND_REQ_V01, sizeof(wms_raw_send_req_msg_v01),
            sizeof(wms_raw_send_resp_msg_v01), 0),
    WMS_MSG(QMI_WMS_RAW_WRITE_REQ_V01, sizeof(wms_raw_write_req_msg_v01),
            sizeof(wms_raw_write_resp_msg_v01), 0),
    WMS_MSG(QMI_WMS_RAW_READ_REQ_V01, sizeof(wms_raw_read_req_msg_v01),
            sizeof(wms_raw_read_resp_msg_v01), 0),
    WMS_MSG(QMI_WMS_MODIFY_TAG_REQ_V01, sizeof(wms_modify_tag_req_msg_v01), basic, 0),
    WMS_MSG(QMI_WMS_DELETE_REQ_V01, sizeof(wms_delete_req_msg_v01), basic, 0),
    WMS_MSG(QMI_WMS_LIST_MESSAGES_REQ_V01, sizeof(wms_list_messages_req_msg_v01),
            sizeof(wms_list_messages_resp_msg_v01), 0),
    WMS_MSG(QMI_WMS_SET_ROUTES_REQ_V01, sizeof(wms_set_routes_req_msg_v01), basic, 0),
    WMS_MSG(QMI_WMS_GET_ROUTES_REQ_V01, 0, sizeof(wms_get_routes_resp_msg_v01), 0),
    WMS_MSG(QMI_WMS_GET_SMSC_ADDRESS_REQ_V01, 0, sizeof(wms_get_smsc_address_resp_msg_v01), 0),
    WMS_MSG(QMI_WMS_SET_SMSC_ADDRESS_REQ_V01, sizeof(wms_set_smsc_address_req_msg_v01), basic, 0),
    WMS_MSG(QMI_WMS_GET_STORE_MAX_SIZE_REQ_V01, sizeof(wms_get_store_max_size_req_msg_v01),
            sizeof(wms_get_store_max_size_resp_msg_v01), 0),
    WMS_MSG(QMI_WMS_SEND_ACK_REQ_V01, sizeof(wms_send_ack_req_msg_v01),
            sizeof(wms_send_ack_resp_msg_v01), 0),
    WMS_MSG(QMI_WMS_MEMORY_FULL_IND_V01, 0, 0, sizeof(wms_memory_full_ind_msg_v01)),
    WMS_MSG(QMI_WMS_SEND_FROM_MEM_STORE_REQ_V01, sizeof(wms_send_from_mem_store_req_msg_v01),
            sizeof(wms_send_from_mem_store_resp_msg_v01), 0),
    WMS_MSG(QMI_WMS_INDICATION_REGISTER_REQ_V01, sizeof(wms_indication_register_req_msg_v01),
            basic, 0),
    WMS_MSG(QMI_WMS_GET_TRANSPORT_LAYER_INFO_REQ_V01, 0,
            sizeof(wms_get_transport_layer_resp_msg_v01), 0),
    WMS_MSG(QMI_WMS_TRANSPORT_LAYER_INFO_IND_V01, 0, 0, sizeof(wms_transport_layer_info_ind_msg_v01)),
    WMS_MSG(QMI_WMS_GET_TRANSPORT_NW_REG_INFO_REQ_V01, 0,
            sizeof(wms_get_transport_nw_reg_resp_msg_v01), 0),
    WMS_MSG(QMI_WMS_TRANSPORT_NW_REG_INFO_IND_V01, 0, 0,
            sizeof(wms_transport_nw_reg_info_ind_msg_v01)),
    WMS_MSG(QMI_WMS_GET_DOMAIN_PREF_CONFIG_REQ_V01, 0,
            sizeof(wms_get_domain_pref_config_resp_msg_v01), 0),
    WMS_MSG(QMI_WMS_SET_DOMAIN_PREF_CONFIG_REQ_V01, sizeof(wms_set_domain_pref_config_req_msg_v01),
            sizeof(wms_set_domain_pref_config_resp_msg_v01), 0),
    WMS_MSG(QMI_WMS_GET_SERVICE_READY_STATUS_REQ_V01, 0,
            sizeof(wms_get_service_ready_status_resp_msg_v01), 0),
    WMS_MSG(QMI_WMS_SERVICE_READY_IND_V01, 0, 0, sizeof(wms_service_ready_ind_msg_v01)),
};

// The row count is computed from the array size at compile time, so adding a row needs no other
// change here.
const vant_qmi_service_object wms_service = {
    QMI_WMS_SERVICE_ID_V01, "wms", WMS_V01_IDL_MAJOR_VERS, WMS_V01_IDL_MINOR_VERS,
    WMS_V01_IDL_TOOL_VERS, wms_msgs, sizeof wms_msgs / sizeof wms_msgs[0],
};

}  // namespace

// The header macro wms_get_service_object_v01 supplies the WMS_V01 version numbers that this table
// is built for.
qmi_idl_service_object_type wms_get_service_object_internal_v01(int32_t idl_maj_version,
                                                                int32_t idl_min_version,
                                                                int32_t library_version)
{
  return vant_qmi_service_object_check(&wms_service, idl_maj_version, idl_min_version,
                                       library_version);
}
