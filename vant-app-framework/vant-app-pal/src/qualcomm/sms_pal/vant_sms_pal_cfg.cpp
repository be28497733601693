// Modem settings of the messaging service: SMSC, receive routes, domain preference and
// acknowledgements of routed messages.
#include <cstring>

#include "qmi_wms_v01.h"
#include "vant_log.h"
#include "vant_sms_pal.h"
#include "vant_sms_pal_internal.h"

namespace {

// +CGSMS service (0 packet only .. 3 circuit preferred) <-> WMS GW preference.
const uint32_t k_domain_to_wms[] = {3, 2, 1, 0};

// Values written into route_value below. Class 0 always gets ROUTE_TRANSFER_ACK. The other classes
// switch between ROUTE_STORE_NOTIFY, ROUTE_TRANSFER_ONLY and ROUTE_TRANSFER_ACK according to the
// stored route parameters.
enum { ROUTE_STORE_NOTIFY = 1, ROUTE_TRANSFER_ONLY = 2, ROUTE_TRANSFER_ACK = 3 };

}  // namespace

// Both buffers are checked for null before any request, and a failed request leaves both
// untouched. type must hold WMS_ADDRESS_TYPE_MAX_V01 bytes plus the terminator written after the
// copy; digits is the 32-byte buffer named in the header.
int vant_sms_pal_get_center_address(char *digits, char *type)
{
  if (!digits || !type)
    return -1;
  wms_get_smsc_address_resp_msg_v01 resp{};
  if (vant_sms_pal_request("QMI_WMS_GET_SMSC_ADDRESS_REQ_V01", QMI_WMS_GET_SMSC_ADDRESS_REQ_V01,
                           nullptr, 0, &resp, sizeof resp) != 0)
    return -1;
  memcpy(type, resp.smsc_address_type, WMS_ADDRESS_TYPE_MAX_V01);
  type[WMS_ADDRESS_TYPE_MAX_V01] = '\0';
  // Zeroing all 32 bytes first leaves a terminator after any digit string shorter than the buffer.
  // The test prefills the buffer with 'x' and checks that byte 31 ends up zero.
  memset(digits, 0, 32);
  memcpy(digits, resp.smsc_address_digits, WMS_ADDRESS_DIGIT_MAX_V01);
  return 0;
}

// A null or empty type leaves smsc_address_type_valid at 0, so the modem keeps its current type.
// The test sets "" and reads back "145". Only a null digits is refused outright.
int vant_sms_pal_set_center_address(const char *digits, const char *type)
{
  if (!digits)
    return -1;
  wms_set_smsc_address_req_msg_v01 req{};
  // A longer address would be cut to another number: refuse it instead.
  if (strlen(digits) > WMS_ADDRESS_DIGIT_MAX_V01 || (type && strlen(type) > WMS_ADDRESS_TYPE_MAX_V01)) {
    VANT_LOG(VANT_LOG_ERR, "SMSC address or type too long\n");
    return -1;
  }
  strcpy(req.smsc_address_digits, digits);
  if (type && *type) {
    req.smsc_address_type_valid = 1;
    strcpy(req.smsc_address_type, type);
  }
  wms_basic_resp_msg_v01 resp{};
  return vant_sms_pal_request("QMI_WMS_SET_SMSC_ADDRESS_REQ_V01", QMI_WMS_SET_SMSC_ADDRESS_REQ_V01,
                              &req, sizeof req, &resp, sizeof resp);
}

// Logs each reported route, up to WMS_ROUTE_TUPLE_MAX_V01, and returns the memory of the first
// route as the receive storage; a memory above WMS_STORAGE_TYPE_NV_V01 becomes -1. With an empty
// list or a null storage it still returns 0 and writes nothing. The second argument is ignored.
int vant_sms_pal_get_receive_msg_storage(int32_t *storage, int32_t)
{
  wms_get_routes_resp_msg_v01 resp{};
  if (vant_sms_pal_request("QMI_WMS_GET_ROUTES_REQ_V01", QMI_WMS_GET_ROUTES_REQ_V01, nullptr, 0,
                           &resp, sizeof resp) != 0)
    return -1;
  uint32_t n = resp.route_list_len < WMS_ROUTE_TUPLE_MAX_V01 ? resp.route_list_len
                                                             : WMS_ROUTE_TUPLE_MAX_V01;
  for (uint32_t i = 0; i < n; i++)
    VANT_LOG(VANT_LOG_INFO, "route %u: type %u class %u memory %u value %u\n", i,
             resp.route_list[i].route_type, resp.route_list[i].route_class,
             resp.route_list[i].route_memory, resp.route_list[i].route_value);
  if (n > 0 && storage) {
    uint32_t m = resp.route_list[0].route_memory;
    *storage = m <= WMS_STORAGE_TYPE_NV_V01 ? int32_t(m) : -1;
  }
  return 0;
}

// Rebuilds all five class routes at once from storage and from the values last passed to
// vant_sms_pal_set_route_param, so those must be set first. Only E_SMS_PAL_STORAGE_ME selects
// modem memory; SIM and AP both select memory 0. Example: mt 2, ds 1, service 1 on storage 0 gives
// values 3,2,1,2,2 and transfer_ind 1.
int vant_sms_pal_set_receive_msg_storage(int32_t storage)
{
  if (storage == -1) {
    VANT_LOG(VANT_LOG_ERR, "invalid storage_type.\n");
    return 3;
  }
  const vant_sms_pal_state &st = vant_sms_pal_get_state();
  uint32_t memory = storage == E_SMS_PAL_STORAGE_ME ? 1 : 0;  // WMS NV or UIM
  wms_set_routes_req_msg_v01 req{};
  req.route_list_len = 5;
  for (uint32_t cls = 0; cls < 5; cls++)
    req.route_list[cls] = {0, cls, memory, cls == 0 ? uint32_t(ROUTE_TRANSFER_ACK) : uint32_t(ROUTE_STORE_NOTIFY)};
  // With mt 2, classes 1, 3 and 4 get ROUTE_TRANSFER_ACK when service is 0 and ROUTE_TRANSFER_ONLY
  // otherwise, while class 2 keeps ROUTE_STORE_NOTIFY. With mt 3, only class 3 changes. Any other
  // mt keeps the defaults.
  if (st.route_mt == 2) {
    uint32_t v = st.route_service == 0 ? uint32_t(ROUTE_TRANSFER_ACK) : uint32_t(ROUTE_TRANSFER_ONLY);
    req.route_list[1].route_value = req.route_list[3].route_value = req.route_list[4].route_value = v;
  } else if (st.route_mt == 3) {
    req.route_list[3].route_value = ROUTE_TRANSFER_ONLY;
  }
  req.transfer_ind_valid = 1;
  // Any ds other than 0 and 2, negatives included, sets transfer_ind to 1.
  req.transfer_ind = st.route_ds != 0 && st.route_ds != 2 ? 1 : 0;
  wms_basic_resp_msg_v01 resp{};
  return vant_sms_pal_request("QMI_WMS_SET_ROUTES_REQ_V01", QMI_WMS_SET_ROUTES_REQ_V01, &req,
                              sizeof req, &resp, sizeof resp);
}

// Only stores the three values in the shared state. Nothing reaches the modem until the next
// vant_sms_pal_set_receive_msg_storage call.
int vant_sms_pal_set_route_param(int32_t mt, int32_t ds, int32_t service)
{
  vant_sms_pal_state &st = vant_sms_pal_get_state();
  st.route_mt = mt;
  st.route_ds = ds;
  st.route_service = service;
  return 0;
}

// Every failure returns 1312 and leaves pref untouched: a failed request, a missing preference, or
// a value above 3.
int vant_sms_pal_get_domain_pref(int32_t *pref)
{
  wms_get_domain_pref_config_resp_msg_v01 resp{};
  if (vant_sms_pal_request("QMI_WMS_GET_DOMAIN_PREF_CONFIG_REQ_V01",
                           QMI_WMS_GET_DOMAIN_PREF_CONFIG_REQ_V01, nullptr, 0, &resp,
                           sizeof resp) != 0)
    return 1312;
  if (!resp.gw_domain_pref_valid) {
    VANT_LOG(VANT_LOG_ERR, "QMI_WMS_GET_DOMAIN_PREF_CONFIG_REQ_V01:invalid value.\n");
    return 1312;
  }
  if (resp.gw_domain_pref > 3) {
    VANT_LOG(VANT_LOG_ERR, "invalid domain_pref: %d.\n", int(resp.gw_domain_pref));
    return 1312;
  }
  // WMS value v becomes 3 - v; for example, WMS 3 gives +CGSMS 0, packet only.
  if (pref)
    *pref = int32_t(k_domain_to_wms[resp.gw_domain_pref]);  // the table is its own inverse
  return 0;
}

// pref is range-checked before the table lookup, so an out-of-range value never indexes it. A
// failed request returns 1311, as does a non-zero outcome, which counts only when the modem marks
// it valid.
int vant_sms_pal_set_domain_pref(int32_t pref)
{
  if (pref < 0 || pref > 3) {
    VANT_LOG(VANT_LOG_ERR, "invalid domain_pref: %d.\n", pref);
    return -1;
  }
  wms_set_domain_pref_config_req_msg_v01 req{};
  req.gw_domain_pref_valid = 1;
  req.gw_domain_pref = k_domain_to_wms[pref];
  wms_set_domain_pref_config_resp_msg_v01 resp{};
  if (vant_sms_pal_request("QMI_WMS_SET_DOMAIN_PREF_CONFIG_REQ_V01",
                           QMI_WMS_SET_DOMAIN_PREF_CONFIG_REQ_V01, &req, sizeof req, &resp,
                           sizeof resp) != 0)
    return 1311;
  if (resp.gw_domain_pref_outcome_valid && resp.gw_domain_pref_outcome != 0) {
    VANT_LOG(VANT_LOG_ERR, "QMI_WMS_SET_DOMAIN_PREF_CONFIG_REQ_V01 failed:%d.\n",
             resp.gw_domain_pref_outcome);
    return 1311;
  }
  return 0;
}

// ack 0 reports success and ack 1 reports failure, the inverse of the success flag sent. Any other
// value returns 3 without a request. transaction_id comes from the head of the
// VANT_SMS_PAL_EVENT_ROUTE_MT_MSG event being answered, and the protocol is always WCDMA.
int vant_sms_pal_send_ack(int32_t ack, uint32_t transaction_id)
{
  if (ack != 0 && ack != 1)
    return 3;
  wms_send_ack_req_msg_v01 req{};
  req.transaction_id = transaction_id;
  req.message_protocol = WMS_MESSAGE_PROTOCOL_WCDMA_V01;
  req.success = ack == 0 ? 1 : 0;
  wms_send_ack_resp_msg_v01 resp{};
  if (vant_sms_pal_request("QMI_WMS_SEND_ACK_REQ_V01", QMI_WMS_SEND_ACK_REQ_V01, &req, sizeof req,
                           &resp, sizeof resp) != 0) {
    VANT_LOG(VANT_LOG_ERR, "send ack failed: cause %d/%u\n", resp.failure_cause_valid,
             resp.failure_cause);
    return -1;
  }
  return 0;
}
