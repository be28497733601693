// The simulated network access service. Its state keys are JSON objects kept as text; each key is
// checked when set by building the records made from it (modem_sim_nas_records.cpp), so a request
// never meets a value it cannot answer with.
#include <cstring>
#include <memory>

#include "modem_sim_core.h"
#include "modem_sim_nas.h"
#include "modem_sim_nas_records.h"
#include "qmi_nas_v01.h"

namespace {

// Answers network access requests by parsing the stored JSON for a key and filling the matching
// record through the fill_ helpers; among the handlers, only initiate_attach and set_sys_sel write
// to the state. Clients pick serving-system, system-info and signal reports through
// indication_register, and nas_report_mask maps indication IDs onto those bits. Serving-system and
// system-info indications are queued at once when those keys change, either through
// initiate_attach or through nas_on_state_set after an outside change. Scan results are queued
// after the delay held in the scan key. The exported functions read, check-and-store and seed the
// keys by their numbers.
constexpr uint32_t REPORT_SERVING_SYSTEM = 1u << 0;
constexpr uint32_t REPORT_SYS_INFO = 1u << 1;
constexpr uint32_t REPORT_SIG_INFO = 1u << 2;

// Drops the reference with json_object_put when a json_ptr goes out of scope, so each parsed key
// is released after use.
struct json_deleter {
  void operator()(json_object *o) const { json_object_put(o); }
};
using json_ptr = std::unique_ptr<json_object, json_deleter>;

qmi_idl_service_object_type nas_object()
{
  return nas_get_service_object_v01();
}

// A key's JSON, parsed; an empty object when the key holds nothing.
json_ptr key_json(const vant_modem_state &st, const char *key)
{
  auto it = st.nas.find(key);
  json_object *o = it == st.nas.end() ? nullptr : json_tokener_parse(it->second.c_str());
  return json_ptr(o ? o : json_object_new_object());
}

void store_json(vant_modem_state &st, const char *key, json_object *o)
{
  // The object is stored as plain JSON text and replaces the key's earlier value.
  st.nas[key] = json_object_to_json_string_ext(o, JSON_C_TO_STRING_PLAIN);
}

// Every key has been checked when it was set, so errors below cannot happen; they are dropped.
nas_serving_system_ind_msg_v01 serving_record(const vant_modem_state &st)
{
  // The record starts zeroed, and only what the serving_system key supplies is filled in.
  nas_serving_system_ind_msg_v01 ind{};
  std::string err;
  fill_serving(key_json(st, "serving_system").get(), ind.info, err);
  return ind;
}

nas_sys_info_ind_msg_v01 sys_info_record(const vant_modem_state &st)
{
  nas_sys_info_ind_msg_v01 ind{};
  std::string err;
  fill_sys_info(key_json(st, "sys_info").get(), ind.info, err);
  return ind;
}

void queue_serving(vant_sim_core &core, const vant_modem_state &st)
{
  nas_serving_system_ind_msg_v01 ind = serving_record(st);
  core.queue_indication(nas_object(), QMI_NAS_SERVING_SYSTEM_IND_MSG_V01, &ind, sizeof ind, 0);
}

void queue_sys_info(vant_sim_core &core, const vant_modem_state &st)
{
  nas_sys_info_ind_msg_v01 ind = sys_info_record(st);
  core.queue_indication(nas_object(), QMI_NAS_SYS_INFO_IND_MSG_V01, &ind, sizeof ind, 0);
}

// The scan record is built on the heap. With with_delay false it is queued for immediate delivery;
// otherwise it waits for the after_ms read from the scan key.
void queue_scan(vant_sim_core &core, const vant_modem_state &st, bool with_delay)
{
  auto ind = std::make_unique<nas_perform_incremental_network_scan_ind_msg_v01>();
  unsigned after_ms = 0;
  std::string err;
  fill_scan(key_json(st, "scan").get(), *ind, after_ms, err);
  core.queue_indication(nas_object(), QMI_NAS_PERFORM_INCREMENTAL_NETWORK_SCAN_IND_MSG_V01,
                        ind.get(), sizeof *ind, with_delay ? after_ms : 0);
}

void indication_register(vant_sim_ctx &ctx, const void *req, uint32_t, void *)
{
  auto *r = static_cast<const nas_indication_register_req_msg_v01 *>(req);
  // A report changes only when its valid flag is exactly 1; then its bit is set or cleared and the
  // others are kept. Example: with reports 0b011, sys_info valid and set to 0 gives 0b001.
  auto apply = [&](uint8_t valid, uint8_t on, uint32_t bit) {
    if (valid == 1)
      ctx.client.reports = on ? ctx.client.reports | bit : ctx.client.reports & ~bit;
  };
  apply(r->reg_serving_system_events_valid, r->reg_serving_system_events, REPORT_SERVING_SYSTEM);
  apply(r->sys_info_valid, r->sys_info, REPORT_SYS_INFO);
  apply(r->sig_info_valid, r->sig_info, REPORT_SIG_INFO);
}

// Answered; the registration itself shows only when the state is changed from outside.
void network_register(vant_sim_ctx &, const void *req, uint32_t, void *resp)
{
  uint32_t action = static_cast<const nas_initiate_network_register_req_msg_v01 *>(req)->register_action;
  // Only actions 1 and 2 are accepted, and nothing is stored for either.
  if (action != 1 && action != 2)
    vant_sim_fail(resp, QMI_ERR_INVALID_ARG_V01);
}

void initiate_attach(vant_sim_ctx &ctx, const void *req, uint32_t, void *resp)
{
  auto *r = static_cast<const nas_initiate_attach_req_msg_v01 *>(req);
  // The attach action must be present and be 1 or 2. It is written into the serving_system JSON
  // and a serving-system indication is queued with no delay.
  if (r->ps_attach_action_valid != 1 || (r->ps_attach_action != 1 && r->ps_attach_action != 2)) {
    vant_sim_fail(resp, QMI_ERR_INVALID_ARG_V01);
    return;
  }
  json_ptr o = key_json(ctx.st, "serving_system");
  json_object_object_add(o.get(), "ps_attach", json_object_new_int(int(r->ps_attach_action)));
  store_json(ctx.st, "serving_system", o.get());
  queue_serving(ctx.core, ctx.st);
}

void get_serving_system(vant_sim_ctx &ctx, const void *, uint32_t, void *resp)
{
  // Only the info body is copied, so the response header is left as it was.
  static_cast<nas_get_serving_system_resp_msg_v01 *>(resp)->info = serving_record(ctx.st).info;
}

void get_home_network(vant_sim_ctx &ctx, const void *, uint32_t, void *resp)
{
  auto *r = static_cast<nas_get_home_network_resp_msg_v01 *>(resp);
  std::string err;
  fill_home(key_json(ctx.st, "home_network").get(), *r, err);
}

void get_rf_band(vant_sim_ctx &ctx, const void *, uint32_t, void *resp)
{
  auto *r = static_cast<nas_get_rf_band_info_resp_msg_v01 *>(resp);
  std::string err;
  fill_rf_band(key_json(ctx.st, "rf_band").get(), *r, err);
}

// Writes the fields the request carries into the stored preference.
void set_sys_sel(vant_sim_ctx &ctx, const void *req, uint32_t, void *)
{
  // This is a read-modify-write of the stored preference: fields the request leaves out keep their
  // earlier values. net_sel is stored as 0 or 1. acq_order is capped at NAS_ACQ_ORDER_LIST_MAX_V01
  // entries, each masked to its low byte (0x108 becomes 8). All words of lte_band_pref_ext are
  // stored.
  const auto &p = static_cast<const nas_set_system_selection_preference_req_msg_v01 *>(req)->pref;
  json_ptr o = key_json(ctx.st, "sys_sel_pref");
  if (p.mode_pref_valid == 1)
    json_object_object_add(o.get(), "mode_pref", json_object_new_int(p.mode_pref));
  if (p.band_pref_valid == 1)
    json_object_object_add(o.get(), "band_pref", json_object_new_uint64(p.band_pref));
  if (p.net_sel_pref_valid == 1)
    json_object_object_add(o.get(), "net_sel",
                           json_object_new_int(p.net_sel_pref.net_sel_pref ? 1 : 0));
  if (p.acq_order_valid == 1) {
    json_object *a = json_object_new_array();
    for (uint32_t i = 0; i < p.acq_order_len && i < NAS_ACQ_ORDER_LIST_MAX_V01; i++)
      json_object_array_add(a, json_object_new_int(int(p.acq_order[i] & 0xFF)));
    json_object_object_add(o.get(), "acq_order", a);
  }
  if (p.lte_band_pref_ext_valid == 1) {
    json_object *a = json_object_new_array();
    for (uint64_t w : p.lte_band_pref_ext)
      json_object_array_add(a, json_object_new_uint64(w));
    json_object_object_add(o.get(), "lte_band_pref", a);
  }
  store_json(ctx.st, "sys_sel_pref", o.get());
  // The modem keeps the NR5G disable mode in an NV item of its own.
  if (p.nr5g_disable_mode_valid == 1)
    ctx.st.nv_paths["/nv/item_files/modem/mmode/nr5g_disable_mode"] = {uint8_t(p.nr5g_disable_mode)};
}

void get_sys_sel(vant_sim_ctx &ctx, const void *, uint32_t, void *resp)
{
  auto *r = static_cast<nas_get_system_selection_preference_resp_msg_v01 *>(resp);
  std::string err;
  fill_sys_sel(key_json(ctx.st, "sys_sel_pref").get(), r->pref, err);
}

void get_cell_location(vant_sim_ctx &ctx, const void *, uint32_t, void *resp)
{
  auto *r = static_cast<nas_get_cell_location_info_resp_msg_v01 *>(resp);
  std::string err;
  // The helper is handed the whole response struct, so the header is saved first and put back
  // after, keeping whatever the helper writes there out of the answer.
  qmi_response_type_v01 hdr = r->resp;
  fill_cell_location(key_json(ctx.st, "cell_location").get(), *r, err);
  r->resp = hdr;
}

void get_plmn_name(vant_sim_ctx &ctx, const void *req, uint32_t, void *resp)
{
  auto *q = static_cast<const nas_get_plmn_name_req_msg_v01 *>(req);
  std::string err;
  // Looks up the name for the requested MCC and MNC; check_key calls the same helper with a null
  // response to validate the list only.
  find_plmn_name(key_json(ctx.st, "plmn_names").get(), q->plmn.mcc, q->plmn.mnc,
                 static_cast<nas_get_plmn_name_resp_msg_v01 *>(resp), err);
}

void get_sys_info(vant_sim_ctx &ctx, const void *, uint32_t, void *resp)
{
  static_cast<nas_get_sys_info_resp_msg_v01 *>(resp)->info = sys_info_record(ctx.st).info;
}

void get_sig_info(vant_sim_ctx &ctx, const void *, uint32_t, void *resp)
{
  // fill_signal fills both signal records from one key; the error-rate part goes into a throwaway
  // struct here, as the signal part does in get_err_rate.
  auto *r = static_cast<nas_get_sig_info_resp_msg_v01 *>(resp);
  nas_get_err_rate_resp_msg_v01 ber{};
  std::string err;
  fill_signal(key_json(ctx.st, "signal").get(), *r, ber, err);
}

void get_err_rate(vant_sim_ctx &ctx, const void *, uint32_t, void *resp)
{
  nas_get_sig_info_resp_msg_v01 sig{};
  std::string err;
  fill_signal(key_json(ctx.st, "signal").get(), sig,
              *static_cast<nas_get_err_rate_resp_msg_v01 *>(resp), err);
}

// Answered at once; the list follows in one indication after the scan's after_ms.
void scan_start(vant_sim_ctx &ctx, const void *, uint32_t, void *)
{
  // The scan result is queued with the delay from the scan key; nothing else happens here.
  queue_scan(ctx.core, ctx.st, true);
}

// Carrier aggregation is read from the m2m service; this answer carries only its header.
void get_cphy_ca(vant_sim_ctx &, const void *, uint32_t, void *) {}

const vant_sim_handler_row nas_handlers[] = {
    {QMI_NAS_INDICATION_REGISTER_REQ_MSG_V01, indication_register},
    {QMI_NAS_INITIATE_NETWORK_REGISTER_REQ_MSG_V01, network_register},
    {QMI_NAS_INITIATE_ATTACH_REQ_MSG_V01, initiate_attach},
    {QMI_NAS_GET_SERVING_SYSTEM_REQ_MSG_V01, get_serving_system},
    {QMI_NAS_GET_HOME_NETWORK_REQ_MSG_V01, get_home_network},
    {QMI_NAS_GET_RF_BAND_INFO_REQ_MSG_V01, get_rf_band},
    {QMI_NAS_SET_SYSTEM_SELECTION_PREFERENCE_REQ_MSG_V01, set_sys_sel},
    {QMI_NAS_GET_SYSTEM_SELECTION_PREFERENCE_REQ_MSG_V01, get_sys_sel},
    {QMI_NAS_GET_CELL_LOCATION_INFO_REQ_MSG_V01, get_cell_location},
    {QMI_NAS_GET_PLMN_NAME_REQ_MSG_V01, get_plmn_name},
    {QMI_NAS_GET_SYS_INFO_REQ_MSG_V01, get_sys_info},
    {QMI_NAS_GET_SIG_INFO_REQ_MSG_V01, get_sig_info},
    {QMI_NAS_GET_ERR_RATE_REQ_MSG_V01, get_err_rate},
    {QMI_NAS_PERFORM_INCREMENTAL_NETWORK_SCAN_REQ_MSG_V01, scan_start},
    {QMI_NAS_GET_LTE_CPHY_CA_INFO_REQ_MSG_V01, get_cphy_ca},
};

uint32_t nas_report_mask(unsigned msg_id)
{
  // Maps an indication ID to the report bit a client must hold; any other ID gives 0.
  switch (msg_id) {
  case QMI_NAS_SERVING_SYSTEM_IND_MSG_V01:
    return REPORT_SERVING_SYSTEM;
  case QMI_NAS_SYS_INFO_IND_MSG_V01:
    return REPORT_SYS_INFO;
  default:
    return 0;  // scan results go to every client
  }
}

// {"msg":"serving_system"|"sys_info"|"scan"}: one indication from the state.
bool nas_build_indication(json_object *req, const vant_modem_state &st, uint16_t &msg_id,
                          std::vector<uint8_t> &record, std::string &err)
{
  json_object *msg = nullptr;
  json_object_object_get_ex(req, "msg", &msg);
  // A missing msg gives an empty name, which ends in the error that lists the known names. For a
  // scan, after_ms is read but not used here.
  std::string name = msg ? json_object_get_string(msg) : "";
  auto take = [&](const auto &rec) {
    const uint8_t *p = reinterpret_cast<const uint8_t *>(&rec);
    record.assign(p, p + sizeof rec);
  };
  if (name == "serving_system") {
    msg_id = QMI_NAS_SERVING_SYSTEM_IND_MSG_V01;
    take(serving_record(st));
  } else if (name == "sys_info") {
    msg_id = QMI_NAS_SYS_INFO_IND_MSG_V01;
    take(sys_info_record(st));
  } else if (name == "scan") {
    auto ind = std::make_unique<nas_perform_incremental_network_scan_ind_msg_v01>();
    unsigned after_ms = 0;
    fill_scan(key_json(st, "scan").get(), *ind, after_ms, err);
    msg_id = QMI_NAS_PERFORM_INCREMENTAL_NETWORK_SCAN_IND_MSG_V01;
    take(*ind);
  } else {
    err = "nas indications: serving_system, sys_info, scan";
    return false;
  }
  return true;
}

void nas_on_state_set(vant_sim_core &core, const std::string &key, const vant_modem_state &,
                      const vant_modem_state &now)
{
  // Only serving_system and sys_info queue an indication when set; the other keys change silently
  // until a request reads them. The previous state is not used.
  if (key == "serving_system")
    queue_serving(core, now);
  else if (key == "sys_info")
    queue_sys_info(core, now);
}

// Checks a key's value by building every record made from it.
bool check_key(int key, json_object *v, std::string &err)
{
  // plmn_names may be any JSON value, such as the array in the defaults; every other key must be
  // an object. Each case builds throwaway records and returns the helper's verdict.
  if (key != VANT_SIM_NAS_PLMN_NAMES && !json_object_is_type(v, json_type_object)) {
    err = "value must be an object";
    return false;
  }
  switch (key) {
  case VANT_SIM_NAS_SERVING_SYSTEM: {
    nas_serving_system_body_v01 b;
    return fill_serving(v, b, err);
  }
  case VANT_SIM_NAS_SYS_INFO: {
    nas_sys_info_body_v01 b;
    return fill_sys_info(v, b, err);
  }
  case VANT_SIM_NAS_SIGNAL: {
    nas_get_sig_info_resp_msg_v01 s;
    nas_get_err_rate_resp_msg_v01 e;
    return fill_signal(v, s, e, err);
  }
  case VANT_SIM_NAS_CELL_LOCATION: {
    auto c = std::make_unique<nas_get_cell_location_info_resp_msg_v01>();
    return fill_cell_location(v, *c, err);
  }
  case VANT_SIM_NAS_RF_BAND: {
    nas_get_rf_band_info_resp_msg_v01 b;
    return fill_rf_band(v, b, err);
  }
  case VANT_SIM_NAS_PLMN_NAMES:
    return find_plmn_name(v, 0, 0, nullptr, err);
  case VANT_SIM_NAS_HOME_NETWORK: {
    nas_get_home_network_resp_msg_v01 h;
    return fill_home(v, h, err);
  }
  case VANT_SIM_NAS_SCAN: {
    auto ind = std::make_unique<nas_perform_incremental_network_scan_ind_msg_v01>();
    unsigned after_ms;
    return fill_scan(v, *ind, after_ms, err);
  }
  case VANT_SIM_NAS_SYS_SEL_PREF: {
    nas_system_selection_body_v01 p;
    return fill_sys_sel(v, p, err);
  }
  default:
    err = "unknown NAS key";
    return false;
  }
}

}  // namespace

// Indexed by the VANT_SIM_NAS_* key numbers; the order must match those numbers and the defaults
// table.
const char *const vant_sim_nas_key_names[VANT_SIM_NAS_KEY_COUNT] = {
    "serving_system", "sys_info",     "signal", "cell_location",  "rf_band",
    "plmn_names",     "home_network", "scan",   "sys_sel_pref",
};

json_object *vant_sim_nas_get(const vant_modem_state &st, int key)
{
  // The caller takes ownership of the returned object. key must be a valid key number, since it
  // indexes the names table directly.
  return key_json(st, vant_sim_nas_key_names[key]).release();
}

bool vant_sim_nas_set(vant_modem_state &st, int key, json_object *v, std::string &err)
{
  // The value is stored only after check_key accepts it. On failure, err is set and the state is
  // unchanged.
  if (!check_key(key, v, err))
    return false;
  store_json(st, vant_sim_nas_key_names[key], v);
  return true;
}

// Registered at home on LTE, with one neighbour-free serving cell and a scan that finds it.
void vant_sim_nas_defaults(vant_modem_state &st)
{
  // These texts are stored as they are, without check_key, in the same order as
  // vant_sim_nas_key_names, so entry 5 is plmn_names, the only array.
  static const char *const defaults[VANT_SIM_NAS_KEY_COUNT] = {
      R"({"reg_state":1,"cs_attach":1,"ps_attach":1,"radio_if":[8],"srv_status":2,)"
      R"("srv_capability":3,"roaming_indicator":1,"cell_id":26640385,"lac":4660,"mcc":1,"mnc":1})",
      R"({"lte":{"tac":4660},"sim_reject":1})",
      R"({"lte":{"rssi":-65,"rsrq":-9,"rsrp":-95,"snr":120},"gsm_ber":99})",
      R"({"lte":{"tac":4660,"cell_id":26640385,"earfcn":1300,)"
      R"("cells":[{"pci":101,"rsrp":-950,"rsrq":-90,"srxlev":30}]}})",
      R"({"active_band":122,"bandwidth":5})",
      R"([{"mcc":1,"mnc":1,"long":"Test Network","short":"TestNet"}])",
      R"({"mcc":1,"mnc":1})",
      R"({"after_ms":1000,"networks":[{"mcc":1,"mnc":1,"status":1,"rat":8,"desc":"TestNet"}]})",
      R"({"mode_pref":124,"acq_order":[8,5],"net_sel":0})",
  };
  for (int i = 0; i < VANT_SIM_NAS_KEY_COUNT; i++)
    st.nas[vant_sim_nas_key_names[i]] = defaults[i];
}

// Unlike the m2m service, this one fills the state-change slot with nas_on_state_set.
extern const vant_sim_service vant_sim_nas_service = {
    nas_object,       nas_handlers,         sizeof nas_handlers / sizeof nas_handlers[0],
    nas_report_mask,  nas_build_indication, nas_on_state_set,
};
