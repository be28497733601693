// The readiness gate, the receive storage, the service-centre address and the settings acts.
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "vant_dm_setting.h"
#include "vant_log.h"
#include "vant_sms_codec.h"
#include "vant_sms_internal.h"
#include "vant_sms_pal.h"

namespace {

// Handles the SMS settings acts, shared as globals with the rest of the module. Many acts first
// pass the readiness gate, which queries the adapter only while the cached ready flag is 0 and
// writes the receive storage once it reports ready. Each act then reads and range-checks its
// request elements and either updates a global or builds a response with vant_sms_rsp. The
// service-centre acts convert the address between the TE character set chosen here and IRA. Domain
// preference and report flag go through vant_dm_write_setting, whose apply callback changes the
// global. The positions 0 to 3 in k_chsets are the values stored in g_sms_character_set.
const char *const k_chsets[] = {"IRA", "GSM", "UCS2", "HEX"};

struct free_deleter {
  // Lets a unique_ptr release the malloc'd copy from vant_dup_unquoted_string with free.
  void operator()(char *p) const { free(p); }
};

// An integer parameter: 0 and the value, or 1 when the request does not carry it.
bool get_int(vant_act_ctx *ctx, uint32_t id, int32_t &out)
{
  // True only when a request exists and the lookup returned 0, so a missing request is treated
  // like a missing element.
  return ctx->req && vant_get_act_data_ele_int32(ctx->req, id, &out) == 0;
}

// One int32 element as the whole answer.
int answer_int(vant_act_ctx *ctx, uint32_t id, int32_t value)
{
  // Returns 1 when the response cannot be built; capacity 1 fits the single element.
  if (!vant_sms_rsp(ctx, 1))
    return 1;
  vant_add_act_data_ele_int32(ctx->rsp, 0, id, value);
  return 0;
}

// A 0/1 switch after the gate.
int set_switch(vant_act_ctx *ctx, uint32_t id, int32_t &target, bool gated)
{
  // A gated caller gets the gate's own code, such as VANT_SMS_ERR_NOT_READY, rather than 3.
  if (gated) {
    int32_t rc = vant_sms_ready_gate();
    if (rc)
      return rc;
  }
  int32_t v;
  // The unsigned cast folds negatives into the range check: -1 becomes 4294967295 and fails, so
  // only 0 and 1 pass, and a missing element also gives 3.
  if (!get_int(ctx, id, v) || uint32_t(v) > 1)
    return 3;
  // The target is written only after validation, so a refused request leaves the global as it was.
  target = v;
  return 0;
}

// Stores value as item id and runs apply once the store took it (see vant_dm_write_setting).
int write_setting(vant_dm_item_id id, int32_t value, const std::function<int()> &apply)
{
  // The item points at the by-value parameter, which stays alive until vant_dm_write_setting
  // returns.
  const vant_dm_write_item items[] = {{id, &value, sizeof value}};
  int rc = vant_dm_write_setting(&g_sms_dm_ops, items, 1, apply);
  if (rc != 0)
    VANT_LOG(VANT_LOG_ERR, "setting 0x%x not taken: %d\n", id, rc);
  return rc;
}

// A centre is an optional "+" followed by digits that fit the modem's field (a centre without a
// digit would fail every message later).
bool centre_sound(const std::string &centre)
{
  // Index where the digits must start: 1 after a leading '+', else 0.
  size_t digits = !centre.empty() && centre[0] == '+' ? 1 : 0;
  // At least one digit must follow the offset, and the size must stay below 32 to fit the 32-byte
  // digit buffers with their terminator; "+123" passes, "+" fails on length, "12a" fails the
  // character search.
  return centre.size() > digits && centre.size() < 32 &&
         centre.find_first_not_of("0123456789", digits) == std::string::npos;
}

// A centre typed in the TE character set, in IRA; empty when it is no sound centre. Under "HEX"
// and "UCS2" a centre that does not convert to one but is one as typed is taken as typed: clients
// select those sets for texts and still write the centre plain.
std::string centre_from_te(const char *typed)
{
  // Room beyond the field, so that a longer centre is refused rather than cut to another number.
  uint8_t ira[64] = {0};
  // ira is zero-filled so the converted centre can be read as a C string; only a nonzero result
  // counts as a conversion.
  if (dsatutil_convert_chset(reinterpret_cast<const uint8_t *>(typed), uint32_t(g_sms_character_set), ira,
                             ALPHA_IRA, sizeof ira, 0)) {
    std::string centre(reinterpret_cast<const char *>(ira));
    if (centre_sound(centre))
      return centre;
  }
  // Under IRA or GSM a failed or unsound conversion gives the empty string, which the caller
  // rejects.
  bool encoded = g_sms_character_set == ALPHA_HEX || g_sms_character_set == ALPHA_UCS2;
  return encoded && centre_sound(typed) ? typed : "";
}

// The modem's centre (IRA) shown in the TE character set.
std::string centre_to_te(const char *ira)
{
  // Room for four output characters for each of a 32-byte centre's characters, plus the
  // terminator.
  uint8_t shown[4 * 32 + 1] = {0};
  // A failed conversion shows an empty centre instead of failing the act.
  if (!dsatutil_convert_chset(reinterpret_cast<const uint8_t *>(ira), ALPHA_IRA, shown,
                              uint32_t(g_sms_character_set), sizeof shown, 1))
    return "";
  return reinterpret_cast<const char *>(shown);
}

}  // namespace

bool vant_sms_rsp(vant_act_ctx *ctx, int32_t capacity)
{
  // ctx->rsp is overwritten with the builder's result even when that is null, so callers test the
  // return and mostly give 1.
  ctx->rsp = vant_build_act_rsp_msg(1, capacity);
  return ctx->rsp != nullptr;
}

int32_t vant_sms_apply_receive_storage(void)
{
  // Index 2 is the receive storage; a code with no adapter storage (BM or SR) maps to -1 and gives
  // 3.
  int32_t pal = vant_sms_storage_to_pal(g_sms_pref_storage[2]);
  if (pal == -1) {
    VANT_LOG(VANT_LOG_ERR, "invalid  sms_storage_type:%d\n", g_sms_pref_storage[2]);
    return 3;
  }
  int rc = vant_sms_pal_set_receive_msg_storage(pal);
  if (rc != 0)
    VANT_LOG(VANT_LOG_ERR, "pal_set_recv_msg_storage failed:%d\n", rc);
  return rc;
}

// Callers must change g_sms_cnmi and g_sms_csms_val only after a 0 result, because the rollback
// below restores the routes from those globals.
int32_t vant_sms_apply_routes(int32_t mt, int32_t ds, int32_t service)
{
  vant_sms_pal_set_route_param(mt, ds, service);
  int32_t rc = vant_sms_apply_receive_storage();
  // The modem takes the whole route list or none of it: a refusal left it on the parameters in
  // effect, which the next storage change must write again rather than the refused ones.
  if (rc != 0)
    vant_sms_pal_set_route_param(g_sms_cnmi.mt, g_sms_cnmi.ds, g_sms_csms_val);
  return rc;
}

void vant_sms_check_service_status(void)
{
  int32_t ready = 0;
  int rc = vant_sms_pat_query_ready_status(&ready);
  // A failed query leaves g_sms_service_ready unchanged, so the gate keeps its earlier view.
  if (rc != 0) {
    VANT_LOG(VANT_LOG_ERR, "query sms ready status failed: %d\n", rc);
    return;
  }
  g_sms_service_ready = ready;
  // Becoming ready also writes the receive storage; its result is not checked here.
  if (ready == 1)
    vant_sms_apply_receive_storage();
  else
    VANT_LOG(VANT_LOG_INFO, "sms service not ready\n");
}

int32_t vant_sms_ready_gate(void)
{
  // Once the flag is nonzero no further query is made, so the gate then always returns 0.
  if (g_sms_service_ready == 0)
    vant_sms_check_service_status();
  return g_sms_service_ready == 0 ? VANT_SMS_ERR_NOT_READY : 0;
}

int32_t vant_sms_get_sc_addr(vant_sms_address *addr)
{
  char digits[32] = {0}, type[4] = {0};
  int rc = vant_sms_pal_get_center_address(digits, type);
  if (rc != 0)
    return rc;
  // An empty centre is reported as VANT_SMS_ERR_NO_SCA, as is one that vant_sms_str_to_addr does
  // not accept.
  if (digits[0] == '\0') {
    VANT_LOG(VANT_LOG_ERR, "Service Center address not given\n");
    return VANT_SMS_ERR_NO_SCA;
  }
  // An empty type is passed as null.
  if (!vant_sms_str_to_addr(addr, digits, type[0] ? type : nullptr, 1))
    return VANT_SMS_ERR_NO_SCA;
  return 0;
}

int vant_sms_act_get_service_param(vant_act_ctx *ctx)
{
  // No gate: the sending state is answered whether or not the service is ready, and the act
  // returns 0 even when the response build fails.
  answer_int(ctx, E_SMS_PARAM_SEND_STATE, g_sms_sending);
  return 0;
}

int vant_sms_act_get_sca(vant_act_ctx *ctx)
{
  int32_t rc = vant_sms_ready_gate();
  if (rc)
    return rc;
  char digits[32] = {0}, type[4] = {0};
  rc = vant_sms_pal_get_center_address(digits, type);
  if (rc != 0)
    return rc;
  // Forces termination in case the adapter filled all 32 bytes.
  digits[31] = '\0';
  if (!vant_sms_rsp(ctx, 2))
    return 1;
  vant_add_act_data_ele_str(ctx->rsp, 0, E_SMS_PARAM_SMS_CENTER, centre_to_te(digits).c_str());
  // atoi turns the type text into a number; an empty type gives 0.
  vant_add_act_data_ele_int32(ctx->rsp, 0, E_SMS_PARAM_SMS_CSA_TYPE, atoi(type));
  return 0;
}

int vant_sms_act_set_sca(vant_act_ctx *ctx)
{
  int32_t rc = vant_sms_ready_gate();
  if (rc)
    return rc;
  const char *text = ctx->req ? vant_get_act_data_ele_str(ctx->req, E_SMS_PARAM_SMS_CENTER) : nullptr;
  // The unquoted copy is released by free_deleter on every return path.
  std::unique_ptr<char, free_deleter> typed(text ? vant_dup_unquoted_string(text) : nullptr);
  if (!typed)
    return 3;
  // An empty result means no accepted form was a sound centre, and the adapter is not called.
  std::string addr = centre_from_te(typed.get());
  if (addr.empty())
    return 3;
  char type[8] = "";
  int32_t t;
  // The type is optional; when present it must be 0 to 255 and goes to the adapter as decimal
  // text, otherwise an empty string goes.
  if (get_int(ctx, E_SMS_PARAM_SMS_CSA_TYPE, t)) {
    if (uint32_t(t) > 255)
      return 3;
    snprintf(type, sizeof type, "%d", t);
  }
  VANT_LOG(VANT_LOG_DEBUG, "set sca %s type %s\n", addr.c_str(), type);
  return vant_sms_pal_set_center_address(addr.c_str(), type);
}

int vant_sms_act_get_msg_format(vant_act_ctx *ctx)
{
  int32_t rc = vant_sms_ready_gate();
  return rc ? rc : answer_int(ctx, E_SMS_PARAM_SMS_MSG_FORMAT, g_sms_msg_format);
}

int vant_sms_act_set_msg_format(vant_act_ctx *ctx)
{
  return set_switch(ctx, E_SMS_PARAM_SMS_MSG_FORMAT, g_sms_msg_format, true);
}

int vant_sms_act_set_text_show_mode(vant_act_ctx *ctx)
{
  int32_t rc = vant_sms_ready_gate();
  if (rc)
    return rc;
  // A request with no elements resets the show mode to 0 instead of failing.
  if (!ctx->req || vant_get_act_data_ele_num(ctx->req) <= 0) {
    g_sms_text_show_mode = 0;
    return 0;
  }
  // The gate has already run above, so set_switch is called ungated.
  return set_switch(ctx, E_SMS_PARAM_SMS_TEXT_SHOW_MODE, g_sms_text_show_mode, false);
}

int vant_sms_act_get_text_show_mode(vant_act_ctx *ctx)
{
  int32_t rc = vant_sms_ready_gate();
  return rc ? rc : answer_int(ctx, E_SMS_PARAM_SMS_TEXT_SHOW_MODE, g_sms_text_show_mode);
}

int vant_sms_act_set_character_set(vant_act_ctx *ctx)
{
  int32_t rc = vant_sms_ready_gate();
  if (rc)
    return rc;
  const char *text = ctx->req ? vant_get_act_data_ele_str(ctx->req, E_SMS_PARAM_CHARACTER_SET) : nullptr;
  if (!text)
    return 3;
  // The name must arrive in quotes and case is ignored: "ucs2" with its quotes stores 2, while an
  // unquoted name matches nothing and gives 3.
  for (int32_t i = 0; i < 4; i++) {
    std::string quoted = std::string("\"") + k_chsets[i] + "\"";
    if (strcasecmp(text, quoted.c_str()) == 0) {
      g_sms_character_set = i;
      return 0;
    }
  }
  return 3;
}

int vant_sms_act_set_character_get(vant_act_ctx *ctx)
{
  int32_t rc = vant_sms_ready_gate();
  if (rc)
    return rc;
  if (!vant_sms_rsp(ctx, 1))
    return 1;
  // Masking with 3 keeps the index inside the four names whatever the global holds.
  vant_add_act_data_ele_str(ctx->rsp, 0, E_SMS_PARAM_CHARACTER_SET, k_chsets[g_sms_character_set & 3]);
  return 0;
}

int vant_sms_act_set_text_mode_param(vant_act_ctx *ctx)
{
  int32_t rc = vant_sms_ready_gate();
  if (rc)
    return rc;
  int32_t fo = -1, pid = -1, dcs = -1, vp = -1;
  bool has_fo = get_int(ctx, E_SMS_PARAM_FO, fo), has_pid = get_int(ctx, E_SMS_PARAM_PID, pid);
  bool has_dcs = get_int(ctx, E_SMS_PARAM_DCS, dcs);
  // fo, pid and dcs are each optional, but a given value must fit in a byte; the unsigned cast
  // makes negatives fail too.
  if ((has_fo && uint32_t(fo) > 255) || (has_pid && uint32_t(pid) > 255) ||
      (has_dcs && uint32_t(dcs) > 255))
    return 3;
  if (has_dcs) {
    sms_ts_dcs decoded{};
    sms_ts_decode_dcs_byte(&decoded, dcs);
    if (decoded.is_compressed)
      return 3;
  }
  // A negative vp counts as not given.
  bool has_vp = get_int(ctx, E_SMS_PARAM_VP, vp) && vp >= 0;
  int32_t applied_fo = has_fo ? fo : g_sms_text_mode_param.fo;
  int32_t new_vp = g_sms_text_mode_param.vp;
  // VP is kept only when the effective first octet's two low bits are 01, the SUBMIT type of TS
  // 23.040; otherwise a given vp is refused and the stored one becomes -1, which the getter omits.
  if (applied_fo < 0 || (applied_fo & 0x03) != 0x01) {
    if (has_vp)
      return 3;
    new_vp = -1;
  } else {
    // The effective vp is checked against the effective fo, so a new fo that makes the stored vp
    // invalid is refused; with fo 17 (0x11) the vp is checked, with fo 0 it is cleared.
    int32_t applied_vp = has_vp ? vp : g_sms_text_mode_param.vp;
    sms_ts_validity validity{};
    if (!vant_sms_vp_to_str(applied_fo, applied_vp, &validity))
      return 3;
    if (has_vp)
      new_vp = vp;
  }
  // Nothing is written until every check has passed, so a refusal leaves all four fields
  // unchanged.
  if (has_fo)
    g_sms_text_mode_param.fo = fo;
  if (has_pid)
    g_sms_text_mode_param.pid = pid;
  if (has_dcs)
    g_sms_text_mode_param.dcs = dcs;
  g_sms_text_mode_param.vp = new_vp;
  return 0;
}

int vant_sms_act_get_text_mode_param(vant_act_ctx *ctx)
{
  int32_t rc = vant_sms_ready_gate();
  if (rc)
    return rc;
  const vant_sms_text_mode_param &p = g_sms_text_mode_param;
  // pid and dcs are always answered, fo and vp only when nonnegative; fo 17 with vp 167 gives
  // capacity 4.
  if (!vant_sms_rsp(ctx, 2 + (p.fo >= 0) + (p.vp >= 0)))
    return 1;
  vant_add_act_data_ele_int32(ctx->rsp, 0, E_SMS_PARAM_PID, p.pid);
  vant_add_act_data_ele_int32(ctx->rsp, 0, E_SMS_PARAM_DCS, p.dcs);
  if (p.fo >= 0)
    vant_add_act_data_ele_int32(ctx->rsp, 0, E_SMS_PARAM_FO, p.fo);
  if (p.vp >= 0)
    vant_add_act_data_ele_int32(ctx->rsp, 0, E_SMS_PARAM_VP, p.vp);
  return 0;
}

int vant_sms_act_set_smmfull_report(vant_act_ctx *ctx)
{
  return set_switch(ctx, E_SMS_PARAM_SMFULL_REPORT, g_sms_smmfull_report, false);
}

int vant_sms_act_get_smmfull_report(vant_act_ctx *ctx)
{
  return answer_int(ctx, E_SMS_PARAM_SMFULL_REPORT, g_sms_smmfull_report);
}

int vant_sms_act_set_message_service(vant_act_ctx *ctx)
{
  // Works on a copy so that the global changes only after the routes were accepted.
  int32_t v = g_sms_csms_val;
  int rc = set_switch(ctx, E_SMS_PARAM_MESSAGE_SERVICE, v, false);
  if (rc)
    return rc;
  // A service the modem's routes do not follow is not taken.
  if (vant_sms_apply_routes(g_sms_cnmi.mt, g_sms_cnmi.ds, v) != 0)
    return 3;
  g_sms_csms_val = v;
  if (!vant_sms_rsp(ctx, 1))
    return 1;
  vant_add_act_data_ele_str(ctx->rsp, 0, E_SMS_PARAM_SMS_TEXT, "1,1,1");
  return 0;
}

int vant_sms_act_get_message_service(vant_act_ctx *ctx)
{
  if (!vant_sms_rsp(ctx, 2))
    return 1;
  vant_add_act_data_ele_int32(ctx->rsp, 0, E_SMS_PARAM_MESSAGE_SERVICE, g_sms_csms_val);
  vant_add_act_data_ele_str(ctx->rsp, 0, E_SMS_PARAM_SMS_TEXT, "1,1,1");
  return 0;
}

int vant_sms_act_set_domain_pref(vant_act_ctx *ctx)
{
  // v starts at 1, which stands when there is no request; 0 to 3 pass, negatives fail through the
  // cast.
  int32_t v = 1;
  get_int(ctx, E_SMS_PARAM_DOMAIN_PREF, v);
  if (uint32_t(v) > 3)
    return 3;
  // The modem is written only when its reading fails or differs, and v is kept only after the
  // modem took it.
  auto apply = [v] {
    int32_t modem = -1;
    if (vant_sms_pal_get_domain_pref(&modem) != 0 || modem != v) {
      int rc = vant_sms_pal_set_domain_pref(v);
      if (rc != 0)
        return rc;
    }
    g_sms_domain_pref = v;
    return 0;
  };
  // The kept value only brings the modem in line with it.
  return v == g_sms_domain_pref ? apply() : write_setting(SMS_DATA_DOMAIN_PREF_ID, v, apply);
}

int vant_sms_act_get_domain_pref(vant_act_ctx *ctx)
{
  int32_t modem = -1;
  int rc = vant_sms_pal_get_domain_pref(&modem);
  // A modem value that differs from the kept one is only logged; the answer gives the kept value,
  // and a failed modem read is still returned after the answer was built.
  if (rc == 0 && modem != g_sms_domain_pref)
    VANT_LOG(VANT_LOG_INFO, "modem domain pref %d, kept %d\n", modem, g_sms_domain_pref);
  if (answer_int(ctx, E_SMS_PARAM_DOMAIN_PREF, g_sms_domain_pref) != 0)
    return 1;
  return rc;
}

int vant_sms_act_set_report_flag(vant_act_ctx *ctx)
{
  int32_t v;
  if (!ctx->req)
    return 3;
  // Unlike set_switch, a failed lookup returns the lookup's own code rather than 3.
  int rc = vant_get_act_data_ele_int32(ctx->req, E_SMS_PARAM_REPORT_FLAG, &v);
  if (rc != 0)
    return rc;
  if (uint32_t(v) > 1)
    return 3;
  // An unchanged flag skips the store write.
  if (v == g_sms_report_flag)
    return 0;
  // The global changes only inside apply.
  return write_setting(SMS_DATA_REPORT_FLAG_ID, v, [v] {
    g_sms_report_flag = v;
    return 0;
  });
}

int vant_sms_act_get_report_flag(vant_act_ctx *ctx)
{
  return answer_int(ctx, E_SMS_PARAM_REPORT_FLAG, g_sms_report_flag);
}
