// The simulated device management service.
#include <algorithm>
#include <cstring>

#include "modem_sim_core.h"
#include "qmi_dms_v01.h"

namespace {

// Bit in a client's reports mask. set_event_report switches it on and off, and dms_report_mask
// ties the event report indication to it.
constexpr uint32_t REPORT_OPERATING_MODE = 1u << 0;

qmi_idl_service_object_type dms_object()
{
  return dms_get_service_object_v01();
}

// Builds an event report that carries only the operating mode and queues it on the core under the
// DMS service object. It serves both a client's own mode change and one made through the state
// keys.
void queue_mode_report(vant_sim_core &core, uint32_t mode)
{
  dms_event_report_ind_msg_v01 ind{};
  ind.operating_mode_valid = 1;
  ind.operating_mode = mode;
  core.queue_indication(dms_object(), QMI_DMS_EVENT_REPORT_IND_V01, &ind, sizeof ind, 0);
}

void set_event_report(vant_sim_ctx &ctx, const void *req, uint32_t, void *)
{
  auto *r = static_cast<const dms_set_event_report_req_msg_v01 *>(req);
  // The mask changes only when the validity flag is exactly 1, so a request without the mode field
  // keeps the earlier choice. Other bits of reports are never touched here.
  if (r->report_operating_mode_valid == 1) {
    if (r->report_operating_mode)
      ctx.client.reports |= REPORT_OPERATING_MODE;
    else
      ctx.client.reports &= ~REPORT_OPERATING_MODE;
  }
}

void get_mfr(vant_sim_ctx &ctx, const void *, uint32_t, void *resp)
{
  vant_sim_put_text(static_cast<dms_get_device_mfr_resp_msg_v01 *>(resp)->device_manufacturer,
                    ctx.st.manufacturer);
}

void get_rev_id(vant_sim_ctx &ctx, const void *, uint32_t, void *resp)
{
  vant_sim_put_text(static_cast<dms_get_device_rev_id_resp_msg_v01 *>(resp)->device_rev_id,
                    ctx.st.revision);
}

void get_msisdn(vant_sim_ctx &ctx, const void *, uint32_t, void *resp)
{
  vant_sim_put_text(static_cast<dms_get_msisdn_resp_msg_v01 *>(resp)->voice_number, ctx.st.msisdn);
}

void get_serial_numbers(vant_sim_ctx &ctx, const void *, uint32_t, void *resp)
{
  auto *r = static_cast<dms_get_device_serial_numbers_resp_msg_v01 *>(resp);
  // Each number is marked valid only when the state holds a non-empty text, so an empty imei or
  // svn leaves its validity flag unset rather than answering an empty string.
  if (!ctx.st.imei.empty()) {
    r->imei_valid = 1;
    vant_sim_put_text(r->imei, ctx.st.imei);
  }
  if (!ctx.st.svn.empty()) {
    r->imeisv_svn_valid = 1;
    vant_sim_put_text(r->imeisv_svn, ctx.st.svn);
  }
}

void get_operating_mode(vant_sim_ctx &ctx, const void *, uint32_t, void *resp)
{
  static_cast<dms_get_operating_mode_resp_msg_v01 *>(resp)->operating_mode =
      ctx.st.operating_mode;
}

void set_operating_mode(vant_sim_ctx &ctx, const void *req, uint32_t, void *resp)
{
  uint32_t mode = static_cast<const dms_set_operating_mode_req_msg_v01 *>(req)->operating_mode;
  // Modes above DMS_OP_MODE_CAMP_ONLY_V01 are refused with an invalid-argument error, and the
  // stored mode stays as it was.
  if (mode > DMS_OP_MODE_CAMP_ONLY_V01) {
    vant_sim_fail(resp, QMI_ERR_INVALID_ARG_V01);
    return;
  }
  // Setting the current mode again is accepted but queues no report, so a report only follows a
  // real change.
  if (mode == ctx.st.operating_mode)
    return;
  // The state is written before the report is queued, and the report carries the same new mode.
  ctx.st.operating_mode = mode;
  queue_mode_report(ctx.core, mode);
}

void get_band_capability(vant_sim_ctx &ctx, const void *, uint32_t, void *resp)
{
  auto *r = static_cast<dms_get_band_capability_resp_msg_v01 *>(resp);
  r->band_capability = ctx.st.band_capability;
  // The LTE band capability is marked valid in every answer, whatever the state holds.
  r->lte_band_capability_valid = 1;
  r->lte_band_capability = ctx.st.lte_band_capability;
  // An empty band list leaves supported_lte_bands_valid unset. A list longer than
  // QMI_DMS_LTE_BANDS_MAX_V01 is cut to its first entries, so with a limit of L and L+3 stored
  // bands only the first L are sent and the length says L.
  if (!ctx.st.lte_bands.empty()) {
    size_t n = std::min<size_t>(ctx.st.lte_bands.size(), QMI_DMS_LTE_BANDS_MAX_V01);
    r->supported_lte_bands_valid = 1;
    r->supported_lte_bands_len = uint32_t(n);
    std::copy_n(ctx.st.lte_bands.begin(), n, r->supported_lte_bands);
  }
}

void set_ap_sw_version(vant_sim_ctx &ctx, const void *req, uint32_t, void *resp)
{
  auto *r = static_cast<const dms_set_ap_sw_version_req_msg_v01 *>(req);
  // strnlen stops at the field's size, so an unterminated field yields exactly that size, which
  // the next check refuses.
  size_t n = strnlen(r->ap_sw_version, sizeof r->ap_sw_version);
  if (n == sizeof r->ap_sw_version) {
    vant_sim_fail(resp, QMI_ERR_MALFORMED_MSG_V01);  // not terminated inside its field
    return;
  }
  // Exactly n characters are stored, so an empty text is accepted and clears the stored version.
  ctx.st.ap_version.assign(r->ap_sw_version, n);
}

void get_manufacturer_name(vant_sim_ctx &ctx, const void *, uint32_t, void *resp)
{
  auto *r = static_cast<dms_get_manufacturer_name_resp_msg_v01 *>(resp);
  // Answers the same manufacturer text as get_mfr, but in a length-counted field.
  vant_sim_put_counted(r->name_len, r->name, ctx.st.manufacturer);
}

void get_hw_version(vant_sim_ctx &ctx, const void *, uint32_t, void *resp)
{
  auto *r = static_cast<dms_get_hw_version_resp_msg_v01 *>(resp);
  vant_sim_put_counted(r->hw_version_len, r->hw_version, ctx.st.hw_version);
}

void get_model_id(vant_sim_ctx &ctx, const void *, uint32_t, void *resp)
{
  auto *r = static_cast<dms_get_model_id_resp_msg_v01 *>(resp);
  vant_sim_put_counted(r->model_id_len, r->model_id, ctx.st.model);
}

void get_factory_sn(vant_sim_ctx &ctx, const void *, uint32_t, void *resp)
{
  auto *r = static_cast<dms_get_factory_sn_resp_msg_v01 *>(resp);
  vant_sim_put_counted(r->factory_sn_len, r->factory_sn, ctx.st.fsn);
}

void set_factory_sn(vant_sim_ctx &ctx, const void *req, uint32_t, void *resp)
{
  auto *r = static_cast<const dms_set_factory_sn_req_msg_v01 *>(req);
  // Fills fsn, the value get_factory_sn answers, from the counted field; resp is handed over along
  // with it.
  vant_sim_take_counted(resp, r->factory_sn_len, r->factory_sn, ctx.st.fsn);
}

// Pairs each request id with its handler. The service descriptor below hands this table and its
// row count to the core.
const vant_sim_handler_row dms_handlers[] = {
    {QMI_DMS_SET_EVENT_REPORT_REQ_V01, set_event_report},
    {QMI_DMS_GET_DEVICE_MFR_REQ_V01, get_mfr},
    {QMI_DMS_GET_DEVICE_REV_ID_REQ_V01, get_rev_id},
    {QMI_DMS_GET_MSISDN_REQ_V01, get_msisdn},
    {QMI_DMS_GET_DEVICE_SERIAL_NUMBERS_REQ_V01, get_serial_numbers},
    {QMI_DMS_GET_OPERATING_MODE_REQ_V01, get_operating_mode},
    {QMI_DMS_SET_OPERATING_MODE_REQ_V01, set_operating_mode},
    {QMI_DMS_GET_BAND_CAPABILITY_REQ_V01, get_band_capability},
    {QMI_DMS_SET_AP_SW_VERSION_REQ_V01, set_ap_sw_version},
    {QMI_DMS_GET_MANUFACTURER_NAME_REQ_V01, get_manufacturer_name},
    {QMI_DMS_GET_HW_VERSION_REQ_V01, get_hw_version},
    {QMI_DMS_GET_MODEL_ID_REQ_V01, get_model_id},
    {QMI_DMS_GET_FACTORY_SN_REQ_V01, get_factory_sn},
    {QMI_DMS_SET_FACTORY_SN_REQ_V01, set_factory_sn},
};

uint32_t dms_report_mask(unsigned msg_id)
{
  // Only the event report indication is gated by a report bit; any other id gets 0.
  return msg_id == QMI_DMS_EVENT_REPORT_IND_V01 ? REPORT_OPERATING_MODE : 0;
}

// {"msg":"event_report"[,"operating_mode":N]}: without a mode the report carries none.
bool dms_build_indication(json_object *req, const vant_modem_state &, uint16_t &msg_id,
                          std::vector<uint8_t> &record, std::string &err)
{
  // Both pointers start null so that a missing "msg" key is caught by the check below.
  json_object *msg = nullptr, *mode = nullptr;
  json_object_object_get_ex(req, "msg", &msg);
  if (!msg || strcmp(json_object_get_string(msg), "event_report") != 0) {
    err = "dms indications: event_report";
    return false;
  }
  dms_event_report_ind_msg_v01 ind{};
  // The mode is optional. When present, any unsigned 32-bit value is accepted, unlike in
  // set_operating_mode. Without it the indication has operating_mode_valid left 0.
  if (json_object_object_get_ex(req, "operating_mode", &mode)) {
    unsigned long long v;
    if (!vant_sim_json_uint(mode, UINT32_MAX, v)) {
      err = "operating_mode must be an unsigned 32-bit number";
      return false;
    }
    ind.operating_mode_valid = 1;
    ind.operating_mode = uint32_t(v);
  }
  // The record is the raw bytes of the indication struct, the same layout that queue_mode_report
  // passes to the core.
  msg_id = QMI_DMS_EVENT_REPORT_IND_V01;
  const uint8_t *p = reinterpret_cast<const uint8_t *>(&ind);
  record.assign(p, p + sizeof ind);
  return true;
}

// A mode changed from outside is reported as the modem would report its own change.
void dms_on_state_set(vant_sim_core &core, const std::string &key, const vant_modem_state &old,
                      const vant_modem_state &now)
{
  // Old and new values are compared, so setting the key to its current value queues nothing, as in
  // set_operating_mode.
  if (key == "operating_mode" && now.operating_mode != old.operating_mode)
    queue_mode_report(core, now.operating_mode);
}

}  // namespace

// Fields in order: service object, handler table and its count, report mask, indication builder,
// state-change hook.
extern const vant_sim_service vant_sim_dms_service = {
    dms_object,       dms_handlers,         sizeof dms_handlers / sizeof dms_handlers[0],
    dms_report_mask,  dms_build_indication, dms_on_state_set,
};
