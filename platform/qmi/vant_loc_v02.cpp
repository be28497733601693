/*
 * Builds the LOC service's message table and service object, and reports the size of the
 * indication that answers a request. On this modem a request's response record is the header
 * followed by its answering indication. LOC_REQ therefore derives both sizes from the indication
 * type, and vant_loc_answer_size reads the indication size back from the same row.
 */
#include "vant_loc_v02.h"

namespace {

// A request, its response (header and answering indication) and the indication alone.
#define LOC_REQ(id, req, ind) \
  {id, req, uint32_t(sizeof(vant_loc_resp_hdr) + sizeof(ind)), uint32_t(sizeof(ind)), #id}
// Event rows have no request or response, only an indication size. vant_loc_answer_size tells them
// apart from requests by that zero response size.
#define LOC_EVENT(id, ind) {id, 0, 0, uint32_t(sizeof(ind)), #id}

// For VANT_LOC_START_V02 the indication is vant_loc_status_ind, which holds one uint32_t. Its row
// therefore gets an indication size of 4 and a response size of sizeof(vant_loc_resp_hdr) + 4.
const vant_qmi_msg_desc loc_msgs[] = {
    LOC_REQ(VANT_LOC_REG_EVENTS_V02, sizeof(vant_loc_reg_events_req), vant_loc_status_ind),
    LOC_REQ(VANT_LOC_START_V02, sizeof(vant_loc_start_req), vant_loc_status_ind),
    LOC_REQ(VANT_LOC_STOP_V02, sizeof(vant_loc_stop_req), vant_loc_status_ind),
    LOC_EVENT(VANT_LOC_EVENT_POSITION_REPORT_IND_V02, vant_loc_position_report_ind),
    LOC_EVENT(VANT_LOC_EVENT_NMEA_IND_V02, vant_loc_nmea_ind),
    LOC_REQ(VANT_LOC_SET_ENGINE_LOCK_V02, sizeof(vant_loc_set_engine_lock_req), vant_loc_status_ind),
    LOC_REQ(VANT_LOC_GET_ENGINE_LOCK_V02, 0, vant_loc_get_engine_lock_ind),
    LOC_REQ(VANT_LOC_SET_SERVER_V02, sizeof(vant_loc_set_server_req), vant_loc_status_ind),
    LOC_REQ(VANT_LOC_GET_SERVER_V02, sizeof(vant_loc_get_server_req), vant_loc_get_server_ind),
    LOC_REQ(VANT_LOC_DELETE_ASSIST_DATA_V02, sizeof(vant_loc_delete_assist_data_req),
            vant_loc_status_ind),
    LOC_REQ(VANT_LOC_SET_OPERATION_MODE_V02, sizeof(vant_loc_set_operation_mode_req),
            vant_loc_status_ind),
    LOC_REQ(VANT_LOC_SET_PROTOCOL_CONFIG_V02, sizeof(vant_loc_set_protocol_config_req),
            vant_loc_set_protocol_config_ind),
    LOC_REQ(VANT_LOC_GET_PROTOCOL_CONFIG_V02, sizeof(vant_loc_get_protocol_config_req),
            vant_loc_get_protocol_config_ind),
    LOC_REQ(VANT_LOC_INJECT_SUPL_CERT_V02, sizeof(vant_loc_inject_supl_cert_req),
            vant_loc_status_ind),
    LOC_REQ(VANT_LOC_DELETE_SUPL_CERT_V02, sizeof(vant_loc_delete_supl_cert_req),
            vant_loc_status_ind),
    LOC_REQ(VANT_LOC_DELETE_GNSS_SERVICE_DATA_V02, sizeof(vant_loc_delete_gnss_service_data_req),
            vant_loc_status_ind),
    LOC_REQ(VANT_LOC_REG_MASTER_CLIENT_V02, sizeof(vant_loc_reg_master_client_req),
            vant_loc_status_ind),
};

const vant_qmi_service_object loc_service = {
    VANT_LOC_SERVICE_ID_V02, "loc", VANT_LOC_V02_IDL_MAJOR_VERS, VANT_LOC_V02_IDL_MINOR_VERS,
    VANT_LOC_V02_IDL_TOOL_VERS, loc_msgs, sizeof loc_msgs / sizeof loc_msgs[0],
};

}  // namespace

qmi_idl_service_object_type vant_loc_get_service_object_internal_v02(int32_t idl_maj_version,
                                                                     int32_t idl_min_version,
                                                                     int32_t library_version)
{
  // The shared vant_qmi_service_object_check receives the loc object, and its result is returned
  // unchanged.
  return vant_qmi_service_object_check(&loc_service, idl_maj_version, idl_min_version,
                                       library_version);
}

size_t vant_loc_answer_size(unsigned msg_id)
{
  const vant_qmi_msg_desc *d = vant_qmi_find_msg(&loc_service, msg_id);
  // A null lookup or a zero response size gives 0. VANT_LOC_EVENT_NMEA_IND_V02 has response size 0
  // and so yields 0, while VANT_LOC_START_V02 yields the 4 bytes of its status indication.
  return d && d->resp_size ? d->ind_size : 0;
}
