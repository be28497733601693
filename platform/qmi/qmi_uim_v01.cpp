/*
 * Registers the UIM service with the QMI layer. The message table lists each id's request,
 * response and decoded indication record sizes with a name. The service object bundles the table
 * with the service id and IDL versions. The versioned get-service-object call returns that object
 * when the caller's major and library versions match. Messages are then found by id through
 * vant_qmi_find_msg, which returns null for an id with no row.
 */
#include "qmi_uim_v01.h"

namespace {

// Stringifies the id into the row's name.
#define UIM_MSG(id, req, resp, ind) {id, req, resp, ind, #id}

// Several requests share one response record: the four PIN operations use uim_pin_resp_msg_v01,
// and both logical-channel requests use uim_logical_channel_resp_msg_v01. The two status-change
// rows carry only an indication size. The card and slot status requests have request size 0, so
// they are sent without a record.
const vant_qmi_msg_desc uim_msgs[] = {
    UIM_MSG(QMI_UIM_READ_TRANSPARENT_REQ_V01, sizeof(uim_read_transparent_req_msg_v01),
            sizeof(uim_read_transparent_resp_msg_v01), 0),
    UIM_MSG(QMI_UIM_SET_PIN_PROTECTION_REQ_V01, sizeof(uim_set_pin_protection_req_msg_v01),
            sizeof(uim_pin_resp_msg_v01), 0),
    UIM_MSG(QMI_UIM_VERIFY_PIN_REQ_V01, sizeof(uim_verify_pin_req_msg_v01),
            sizeof(uim_pin_resp_msg_v01), 0),
    UIM_MSG(QMI_UIM_UNBLOCK_PIN_REQ_V01, sizeof(uim_unblock_pin_req_msg_v01),
            sizeof(uim_pin_resp_msg_v01), 0),
    UIM_MSG(QMI_UIM_CHANGE_PIN_REQ_V01, sizeof(uim_change_pin_req_msg_v01),
            sizeof(uim_pin_resp_msg_v01), 0),
    UIM_MSG(QMI_UIM_DEPERSONALIZATION_REQ_V01, sizeof(uim_depersonalization_req_msg_v01),
            sizeof(uim_depersonalization_resp_msg_v01), 0),
    UIM_MSG(QMI_UIM_SEND_APDU_REQ_V01, sizeof(uim_send_apdu_req_msg_v01), sizeof(uim_send_apdu_resp_msg_v01), 0),
    UIM_MSG(QMI_UIM_LOGICAL_CHANNEL_REQ_V01, sizeof(uim_logical_channel_req_msg_v01),
            sizeof(uim_logical_channel_resp_msg_v01), 0),
    UIM_MSG(QMI_UIM_OPEN_LOGICAL_CHANNEL_REQ_V01, sizeof(uim_open_logical_channel_req_msg_v01),
            sizeof(uim_logical_channel_resp_msg_v01), 0),
    UIM_MSG(QMI_UIM_PERSONALIZATION_REQ_V01, sizeof(uim_personalization_req_msg_v01),
            sizeof(uim_personalization_resp_msg_v01), 0),
    UIM_MSG(QMI_UIM_EVENT_REG_REQ_V01, sizeof(uim_event_reg_req_msg_v01),
            sizeof(uim_event_reg_resp_msg_v01), 0),
    UIM_MSG(QMI_UIM_GET_CARD_STATUS_REQ_V01, 0, sizeof(uim_get_card_status_resp_msg_v01), 0),
    UIM_MSG(QMI_UIM_STATUS_CHANGE_IND_V01, 0, 0, sizeof(uim_status_change_ind_msg_v01)),
    UIM_MSG(QMI_UIM_GET_SLOTS_STATUS_REQ_V01, 0, sizeof(uim_get_slots_status_resp_msg_v01), 0),
    UIM_MSG(QMI_UIM_SLOT_STATUS_CHANGE_IND_V01, 0, 0, sizeof(uim_slot_status_change_ind_msg_v01)),
};

// msg_count follows the array size, so rows can be added without touching this object.
const vant_qmi_service_object uim_service = {
    QMI_UIM_SERVICE_ID_V01, "uim", UIM_V01_IDL_MAJOR_VERS, UIM_V01_IDL_MINOR_VERS,
    UIM_V01_IDL_TOOL_VERS, uim_msgs, sizeof uim_msgs / sizeof uim_msgs[0],
};

}  // namespace

qmi_idl_service_object_type uim_get_service_object_internal_v01(int32_t idl_maj_version,
                                                                int32_t idl_min_version,
                                                                int32_t library_version)
{
  // Returns null for a negative or different major or library version; the minor version is
  // ignored.
  return vant_qmi_service_object_check(&uim_service, idl_maj_version, idl_min_version,
                                       library_version);
}
