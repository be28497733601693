/*
 * Describes the maker's m2m QMI service to the shared descriptor layer: one table row per message
 * id, giving the request, response and indication record sizes and the id's name as text. The rows
 * are bundled into one service object with the service id and IDL versions. The public getter
 * hands that object and the caller's versions to the common check routine. Sizes come straight
 * from the header's records, so a layout change there flows into the table.
 */
#include "vant_m2m_v01.h"

namespace {

// Fills a row whose fourth field is 0. The indication rows below fill that field with their record
// size, so this row has no indication.
#define M2M_MSG(id, req, resp) {id, req, resp, 0, #id}
// One byte, for requests that carry only the placeholder byte; rows with 0 instead send no request
// body.
constexpr uint32_t placeholder = sizeof(vant_m2m_placeholder_req_msg_v01);
// Header-only response size, for requests that answer with just the result.
constexpr uint32_t basic = sizeof(vant_m2m_basic_resp_msg_v01);
// 12 bytes (header plus one value byte), as the header's static_assert fixes.
constexpr uint32_t byte_resp = sizeof(vant_m2m_byte_resp_msg_v01);

// Rows run in ascending id order. Id 0x0006 gets a single row carrying both its request sizes and
// the 164-byte indication, since the request and indication share that id.
const vant_qmi_msg_desc m2m_msgs[] = {
    M2M_MSG(QMI_VANT_M2M_GET_UIM_SELECT_REQ_V01, 0, byte_resp),
    M2M_MSG(QMI_VANT_M2M_GET_IP_REQ_V01, sizeof(vant_m2m_get_ip_req_msg_v01),
            sizeof(vant_m2m_get_ip_resp_msg_v01)),
    M2M_MSG(QMI_VANT_M2M_GET_PROFILE_ACTIVE_REQ_V01, sizeof(vant_m2m_get_profile_active_req_msg_v01),
            byte_resp),
    // The event-report request and indication share 0x0006.
    {QMI_VANT_M2M_SET_EVENT_REPORT_REQ_V01, sizeof(vant_m2m_set_event_report_req_msg_v01), basic,
     sizeof(vant_m2m_event_report_ind), "QMI_VANT_M2M_SET_EVENT_REPORT_REQ_V01"},
    M2M_MSG(QMI_VANT_M2M_GET_RMNET_ACTIVE_REQ_V01, 0, byte_resp),
    M2M_MSG(QMI_VANT_M2M_GET_UE_MODE_REQ_V01, placeholder, byte_resp),
    M2M_MSG(QMI_VANT_M2M_GET_CURRENT_ACT_REQ_V01, placeholder, byte_resp),
    M2M_MSG(QMI_VANT_M2M_RMNET_ACTION_REQ_V01, sizeof(vant_m2m_rmnet_action_req_msg_v01), basic),
    M2M_MSG(QMI_VANT_M2M_WDS_CREATE_PROFILE_REQ_V01,
            sizeof(vant_m2m_wds_create_profile_req_msg_v01), basic),
    M2M_MSG(QMI_VANT_M2M_READ_NV_ITEM_REQ_V01, sizeof(vant_m2m_read_nv_item_req_msg_v01),
            sizeof(vant_m2m_read_nv_item_resp_msg_v01)),
    M2M_MSG(QMI_VANT_M2M_WRITE_NV_ITEM_REQ_V01, sizeof(vant_m2m_write_nv_item_req_msg_v01), basic),
    M2M_MSG(QMI_VANT_M2M_GET_DNSCFG_REQ_V01, 0, sizeof(vant_m2m_get_dnscfg_resp_msg_v01)),
    M2M_MSG(QMI_VANT_M2M_NVRW_REQ_V01, sizeof(vant_m2m_nvrw_req_msg_v01),
            sizeof(vant_m2m_nvrw_resp_msg_v01)),
    M2M_MSG(QMI_VANT_M2M_SN_REQ_V01, placeholder, sizeof(vant_m2m_sn_resp_msg_v01)),
    M2M_MSG(QMI_VANT_M2M_SMS_PDU_ACK_REQ_V01, sizeof(vant_m2m_sms_pdu_ack_req_msg_v01), basic),
    M2M_MSG(QMI_VANT_M2M_W_DISABLE_REQ_V01, sizeof(vant_m2m_w_disable_req_msg_v01), basic),
    M2M_MSG(QMI_VANT_M2M_IMEI_REQ_V01, sizeof(vant_m2m_imei_req_msg_v01),
            sizeof(vant_m2m_imei_resp_msg_v01)),
    M2M_MSG(QMI_VANT_M2M_MANUFACTURER_REQ_V01, 0, sizeof(vant_m2m_manufacturer_resp_msg_v01)),
    M2M_MSG(QMI_VANT_M2M_HW_VERSION_REQ_V01, placeholder, sizeof(vant_m2m_hw_version_resp_msg_v01)),
    M2M_MSG(QMI_VANT_M2M_MODEL_NAME_REQ_V01, 0, sizeof(vant_m2m_model_name_resp_msg_v01)),
    M2M_MSG(QMI_VANT_M2M_GET_FSN_REQ_V01, 0, sizeof(vant_m2m_get_fsn_resp_msg_v01)),
    M2M_MSG(QMI_VANT_M2M_SET_FSN_REQ_V01, sizeof(vant_m2m_set_fsn_req_msg_v01), basic),
    M2M_MSG(QMI_VANT_M2M_SET_UE_MODE_REQ_V01, sizeof(vant_m2m_set_ue_mode_req_msg_v01), basic),
    M2M_MSG(QMI_VANT_M2M_GET_PACKET_REPORT_EVENT_REQ_V01, placeholder,
            sizeof(vant_m2m_get_packet_report_event_resp_msg_v01)),
    M2M_MSG(QMI_VANT_M2M_SET_PACKET_REPORT_EVENT_REQ_V01,
            sizeof(vant_m2m_set_packet_report_event_req_msg_v01), basic),
    M2M_MSG(QMI_VANT_M2M_EFS_RENAME_REQ_V01, sizeof(vant_m2m_efs_rename_req_msg_v01), basic),
    M2M_MSG(QMI_VANT_M2M_OTALOG_RM_REQ_V01, placeholder, basic),
    M2M_MSG(QMI_VANT_M2M_GET_IPV6_FORMAT_REQ_V01, placeholder,
            sizeof(vant_m2m_get_ipv6_format_resp_msg_v01)),
    M2M_MSG(QMI_VANT_M2M_SET_IPV6_FORMAT_REQ_V01, sizeof(vant_m2m_set_ipv6_format_req_msg_v01),
            basic),
    {QMI_VANT_M2M_NV_CFG_REPORT_IND_V01, 0, 0, sizeof(vant_m2m_nv_cfg_report),
     "QMI_VANT_M2M_NV_CFG_REPORT_IND_V01"},
    M2M_MSG(QMI_VANT_M2M_GET_CA_INFO_REQ_V01, placeholder, sizeof(vant_m2m_get_ca_info_resp_msg_v01)),
    M2M_MSG(QMI_VANT_M2M_BACKUP_DEVICE_DATA_REQ_V01, placeholder, basic),
};

// The message count is derived from the array, so adding or removing a row needs no other edit.
const vant_qmi_service_object m2m_service = {
    QMI_VANT_M2M_SERVICE_ID_V01, "m2m", VANT_M2M_V01_IDL_MAJOR_VERS, VANT_M2M_V01_IDL_MINOR_VERS,
    VANT_M2M_V01_IDL_TOOL_VERS, m2m_msgs, sizeof m2m_msgs / sizeof m2m_msgs[0],
};

}  // namespace

// Callers normally go through vant_m2m_get_service_object_v01(), which passes this header's own
// major, minor and tool versions.
qmi_idl_service_object_type vant_m2m_get_service_object_internal_v01(int32_t idl_maj_version,
                                                                     int32_t idl_min_version,
                                                                     int32_t library_version)
{
  // The result is whatever the shared check returns for these versions.
  return vant_qmi_service_object_check(&m2m_service, idl_maj_version, idl_min_version,
                                       library_version);
}
