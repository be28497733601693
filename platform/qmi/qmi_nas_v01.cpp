/*
 * Registers the network access service with the QMI layer. Each message table row pairs an id with
 * the sizes of its request, response and decoded indication records and a printable name. The
 * service object bundles the table with the service id and IDL versions. Callers obtain it through
 * the versioned get-service-object call, then look messages up by id with vant_qmi_find_msg, which
 * takes the first matching row.
 */
#include "qmi_nas_v01.h"

namespace {

// Row builder; #id turns the enumerator into the row's name.
#define NAS_MSG(id, req, resp, ind) {id, req, resp, ind, #id}
// Size of a header-only response, 8 bytes by the static_assert on the header. The set and initiate
// requests and the carrier-aggregation query all use it.
constexpr uint32_t basic = sizeof(nas_basic_resp_msg_v01);

// One row per message id; where a request and an indication share an id they share the row.
const vant_qmi_msg_desc nas_msgs[] = {
    NAS_MSG(QMI_NAS_INDICATION_REGISTER_REQ_MSG_V01, sizeof(nas_indication_register_req_msg_v01),
            basic, 0),
    NAS_MSG(QMI_NAS_INITIATE_NETWORK_REGISTER_REQ_MSG_V01,
            sizeof(nas_initiate_network_register_req_msg_v01), basic, 0),
    NAS_MSG(QMI_NAS_INITIATE_ATTACH_REQ_MSG_V01, sizeof(nas_initiate_attach_req_msg_v01), basic, 0),
    NAS_MSG(QMI_NAS_GET_SERVING_SYSTEM_REQ_MSG_V01, 0, sizeof(nas_get_serving_system_resp_msg_v01),
            sizeof(nas_serving_system_ind_msg_v01)),
    NAS_MSG(QMI_NAS_GET_HOME_NETWORK_REQ_MSG_V01, 0, sizeof(nas_get_home_network_resp_msg_v01), 0),
    NAS_MSG(QMI_NAS_GET_RF_BAND_INFO_REQ_MSG_V01, 0, sizeof(nas_get_rf_band_info_resp_msg_v01), 0),
    NAS_MSG(QMI_NAS_SET_SYSTEM_SELECTION_PREFERENCE_REQ_MSG_V01,
            sizeof(nas_set_system_selection_preference_req_msg_v01), basic, 0),
    NAS_MSG(QMI_NAS_GET_SYSTEM_SELECTION_PREFERENCE_REQ_MSG_V01, 0,
            sizeof(nas_get_system_selection_preference_resp_msg_v01), 0),
    NAS_MSG(QMI_NAS_GET_CELL_LOCATION_INFO_REQ_MSG_V01, 0,
            sizeof(nas_get_cell_location_info_resp_msg_v01), 0),
    NAS_MSG(QMI_NAS_GET_PLMN_NAME_REQ_MSG_V01, sizeof(nas_get_plmn_name_req_msg_v01),
            sizeof(nas_get_plmn_name_resp_msg_v01), 0),
    NAS_MSG(QMI_NAS_GET_SYS_INFO_REQ_MSG_V01, 0, sizeof(nas_get_sys_info_resp_msg_v01), 0),
    NAS_MSG(QMI_NAS_SYS_INFO_IND_MSG_V01, 0, 0, sizeof(nas_sys_info_ind_msg_v01)),
    NAS_MSG(QMI_NAS_GET_SIG_INFO_REQ_MSG_V01, 0, sizeof(nas_get_sig_info_resp_msg_v01), 0),
    NAS_MSG(QMI_NAS_GET_ERR_RATE_REQ_MSG_V01, 0, sizeof(nas_get_err_rate_resp_msg_v01), 0),
    NAS_MSG(QMI_NAS_PERFORM_INCREMENTAL_NETWORK_SCAN_REQ_MSG_V01,
            sizeof(nas_perform_incremental_network_scan_req_msg_v01), basic,
            sizeof(nas_perform_incremental_network_scan_ind_msg_v01)),
    NAS_MSG(QMI_NAS_GET_LTE_CPHY_CA_INFO_REQ_MSG_V01, 0, basic, 0),
};

// Lookups stop at the first match. So ids 0x0024 and 0x0085, each used by both a request and an
// indication, keep a single row carrying both sizes. The 0x004E indication has its own row with
// request and response sizes of 0.
const vant_qmi_service_object nas_service = {
    QMI_NAS_SERVICE_ID_V01, "nas", NAS_V01_IDL_MAJOR_VERS, NAS_V01_IDL_MINOR_VERS,
    NAS_V01_IDL_TOOL_VERS, nas_msgs, sizeof nas_msgs / sizeof nas_msgs[0],
};

}  // namespace

qmi_idl_service_object_type nas_get_service_object_internal_v01(int32_t idl_maj_version,
                                                                int32_t idl_min_version,
                                                                int32_t library_version)
{
  // Returns null unless the major and library versions equal the NAS ones; the minor version is
  // not compared.
  return vant_qmi_service_object_check(&nas_service, idl_maj_version, idl_min_version,
                                       library_version);
}
