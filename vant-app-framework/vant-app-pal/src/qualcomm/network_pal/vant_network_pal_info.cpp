// The network information query: its frame and the registration steps (serving system, system
// information, registration state, access technology, operator names), the reject causes of
// +GTEMMC and the home network.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <cstring>

#include "vant_log.h"
#include "vant_m2m_pal.h"
#include "vant_network_pal.h"
#include "vant_network_pal_internal.h"
#include "vant_qmi_common.h"

namespace {

// What the serving-system and system-information steps hand to the later ones.
struct reg_inputs {
  uint32_t reg_state = 0;
  uint32_t cs_attach = 0;
  uint32_t ps_attach = 0;
  uint32_t radio_if = 0;
  uint32_t srv_status = 0;
  uint32_t srv_capability = 0;
  bool roaming_present = false;
  uint32_t roaming = 0;
  uint16_t mcc = 0;
  uint16_t mnc = 0;
  uint8_t mnc_3digit = 0;
  bool sys_info_ok = false;
  // Stays 14 when sys_info_step finds no GSM, WCDMA or LTE block. act_step uses it only if the
  // current access technology cannot be read.
  int32_t act_candidate = 14;
  // 0 means the name request carries no RAT.
  uint32_t plmn_name_rat = 0;
  uint32_t reject_domain = 0;
  uint32_t reject_cause = 0;
  uint32_t sim_reject = 0;
};

void serving_step(vant_network_info *info, reg_inputs &in)
{
  vant_network_reg_record &reg = info->reg;
  // Cleared before the request, so a failed query leaves 0 for the later steps to overwrite.
  info->serving.rat_class = 0;
  nas_get_serving_system_resp_msg_v01 resp{};
  int rc = vant_nas_send(QMI_NAS_GET_SERVING_SYSTEM_REQ_MSG_V01, nullptr, 0, &resp, sizeof resp,
                         VANT_NAS_TIMEOUT_MS);
  if (rc != QMI_NO_ERR) {
    // On failure all three LAC fields take the none marker, and reg_inputs keeps its defaults. As
    // a result, reg_state_step falls back to the registration state 0, and plmn_name_step formats
    // MCC and MNC 0 as "00000".
    reg.ps.lac = reg.cs.lac = info->serving.lac = 0xFFFF;
    return;
  }
  const nas_serving_system_body_v01 &ss = resp.info;
  in.reg_state = ss.serving_system.registration_state;
  in.cs_attach = ss.serving_system.cs_attach_state;
  in.ps_attach = ss.serving_system.ps_attach_state;
  in.radio_if = ss.serving_system.radio_if_len ? ss.serving_system.radio_if[0] : 0;
  VANT_LOG(VANT_LOG_DEBUG, "cs state is %d ps state is %d !\n", int(in.cs_attach), int(in.ps_attach));
  // The cached PS attach state is refreshed only while attach_requested is clear.
  if (!g_nas_state.attach_requested.load())
    g_nas_state.ps_attach_cache = uint8_t(in.ps_attach);
  if (ss.detailed_service_info_valid) {
    in.srv_status = ss.detailed_service_info.srv_status;
    in.srv_capability = ss.detailed_service_info.srv_capability;
  }
  if (ss.roaming_indicator_valid) {
    in.roaming_present = true;
    in.roaming = ss.roaming_indicator;
    // home is set to 1 for any non-zero roaming indicator. Without the indicator it keeps its
    // previous value.
    reg.home = ss.roaming_indicator != 0 ? 1 : 0;
  }
  if (ss.cell_id_valid) {
    reg.ps.cell_id = reg.cs.cell_id = info->serving.cell_id = ss.cell_id;
  } else {
    // The none marker goes into the PS and CS records only. The serving cell keeps its previous
    // cell_id.
    reg.ps.cell_id = reg.cs.cell_id = 0xFFFFFFFFull;
  }
  if (ss.lac_valid)
    reg.ps.lac = reg.cs.lac = info->serving.lac = ss.lac;
  else
    reg.ps.lac = reg.cs.lac = info->serving.lac = 0xFFFF;
  if (ss.current_plmn_valid) {
    in.mcc = ss.current_plmn.mcc;
    in.mnc = ss.current_plmn.mnc;
    in.mnc_3digit = ss.current_plmn.mnc_includes_pcs_digit;
    info->serving.mcc = in.mcc;
    info->serving.mnc = in.mnc;
  }
}

void take_reject(uint8_t valid, const nas_reg_reject_v01 &rej, reg_inputs &in)
{
  // Without a valid reject block, the domain and cause stay as they were, which is 0 in a fresh
  // reg_inputs.
  if (!valid)
    return;
  in.reject_domain = rej.reject_srv_domain;
  in.reject_cause = rej.rej_cause;
}

void sys_info_step(vant_network_info *info, reg_inputs &in)
{
  vant_network_reg_record &reg = info->reg;
  // The none markers are set before the request, so they remain when the request fails or no GSM,
  // WCDMA or LTE block is present.
  reg.ps.lac_or_tac = 0xFFFF;
  reg.ps.rac = 255;
  nas_get_sys_info_resp_msg_v01 resp{};
  int rc = vant_nas_send(QMI_NAS_GET_SYS_INFO_REQ_MSG_V01, nullptr, 0, &resp, sizeof resp,
                         VANT_NAS_TIMEOUT_MS);
  if (rc != QMI_NO_ERR)
    return;
  in.sys_info_ok = true;
  const nas_sys_info_body_v01 &si = resp.info;
  // GSM, then WCDMA, then LTE: a later block overrides an earlier one.
  auto take_gw = [&](const auto &sys, int32_t rat_class, int32_t act, uint32_t name_rat) {
    info->serving.rat_class = rat_class;
    info->serving.act = uint8_t(act);
    in.act_candidate = act;
    reg.ps.rac = sys.rac_valid ? sys.rac : 255;
    in.plmn_name_rat = name_rat;
    reg.ps.lac_or_tac = sys.lac_valid ? sys.lac : 0xFFFF;
  };
  if (si.gsm_sys_info_valid)
    take_gw(si.gsm_sys_info, 0, 0, 4);
  if (si.wcdma_sys_info_valid)
    take_gw(si.wcdma_sys_info, 2, 2, 5);
  // LTE has no RAC, so rac is always 255 here. The TAC goes into lac_or_tac.
  if (si.lte_sys_info_valid) {
    info->serving.rat_class = 3;
    info->serving.act = 7;
    in.act_candidate = 7;
    reg.ps.rac = 255;
    in.plmn_name_rat = 8;
    reg.ps.lac_or_tac = si.lte_sys_info.tac_valid ? si.lte_sys_info.tac : 0xFFFF;
  }
  // The reject cause is taken only from the block of the radio interface that serving_step
  // reported, even when sys-info carries other blocks. An unlisted interface leaves radio_class,
  // last_rat and the reject fields untouched.
  switch (in.radio_if) {
  case NAS_RADIO_IF_GSM_V01:
    reg.radio_class = 1;
    g_nas_state.last_rat = 0;
    take_reject(si.gsm_reg_reject_valid, si.gsm_reg_reject, in);
    break;
  case NAS_RADIO_IF_UMTS_V01:
    reg.radio_class = 2;
    g_nas_state.last_rat = 6;
    take_reject(si.wcdma_reg_reject_valid, si.wcdma_reg_reject, in);
    break;
  case NAS_RADIO_IF_LTE_V01:
    reg.radio_class = 3;
    g_nas_state.last_rat = 7;
    take_reject(si.lte_reg_reject_valid, si.lte_reg_reject, in);
    break;
  default:
    break;
  }
  if (si.nr5g_sys_info_valid)
    VANT_LOG(VANT_LOG_DEBUG, "nr5g sys info present\n");
  if (si.sim_rej_info_valid)
    in.sim_reject = si.sim_rej_info;
}

// The first matching rule of the registration-state table gives the CS and PS states.
void reg_state_step(vant_network_info *info, const reg_inputs &in)
{
  // R is the serving-system registration state, S the service status, C the service capability, D
  // the reject domain and J the SIM reject value. T is 1 when a non-zero roaming indicator is
  // present, else 5.
  int32_t R = int32_t(in.reg_state);
  uint32_t S = in.srv_status, C = in.srv_capability, D = in.reject_domain, J = in.sim_reject;
  bool cs_att = in.cs_attach == 1, ps_att = in.ps_attach == 1;
  int32_t T = in.roaming_present && in.roaming != 0 ? 1 : 5;
  int32_t cs = 0, ps = 0;
  // When sys-info failed or S > 4, only the CS state follows R and the PS state stays 0.
  if (!in.sys_info_ok || S > 4) {
    cs = R;
  } else if (S != 2) {
    // With R == 3, each domain named by D (1 CS, 2 PS, 3 both) gets 3. With R == 2 and S != 4,
    // both get 2. Otherwise both remain 0.
    if (S != 2 && R == 3) {
      cs = (D == 1 || D == 3) ? 3 : 0;
      ps = (D == 2 || D == 3) ? 3 : 0;
    } else if (S != 4 && R == 2) {
      cs = ps = 2;
    }
  } else if (J == 0) {
    cs = R;
  } else if (cs_att && !ps_att) {
    cs = T;
    if (C == 3 && D != 2)
      ps = J != 3 ? 2 : 0;
    else
      ps = D == 2 ? 3 : 0;
  } else if (ps_att && !cs_att) {
    ps = T;
    if (C == 3 && J != 2 && D != 1)
      cs = 2;
    else
      cs = D == 2 ? 3 : 0;
  } else if (ps_att && cs_att) {
    cs = ps = T;
  } else {
    cs = R;
  }
  vant_network_reg_record &reg = info->reg;
  reg.ps.state = ps;
  // The copy is taken before the cause check below. It can therefore stay 3 while ps.state drops
  // to 0 for lack of a reject cause.
  reg.ps_state_copy = ps;
  reg.cs.state = cs;
  int32_t N = int32_t(in.reject_cause);
  // A state of 3 is kept only with a non-zero reject cause, which is then stored with cause_type
  // 0. Otherwise the state falls back to 0.
  if (ps == 3) {
    if (N) {
      reg.ps.cause_type = 0;
      reg.ps.reject_cause = N;
    } else {
      reg.ps.state = 0;
    }
  }
  if (cs == 3) {
    if (N) {
      reg.cs.cause_type = 0;
      reg.cs.reject_cause = N;
    } else {
      reg.cs.state = 0;
    }
  }
  VANT_LOG(VANT_LOG_DEBUG, "vant_network_pal_get_reg_state qmi_err2 %d ps_state %d cs_state %d!\n",
           in.sys_info_ok ? 0 : -1, int(reg.ps.state), int(reg.cs.state));
}

void act_step(vant_network_info *info, const reg_inputs &in)
{
  uint8_t act = 0;
  int32_t value = in.act_candidate;
  // The current access technology read through the m2m layer replaces the sys-info candidate
  // whenever it can be read. The value 15 becomes 13 while the NSA status is non-zero.
  if (vant_m2m_pal_get_current_act(&act) == 0) {
    value = act;
    if (act == 15 && g_nas_state.nsa_status.load() != 0)
      value = 13;
  }
  info->reg.act = info->reg.ps.act = info->reg.cs.act = value;
}

void plmn_name_step(vant_network_info *info, const reg_inputs &in)
{
  nas_get_plmn_name_req_msg_v01 req{};
  // The PLMN comes from serving_step and is 0/0 when it was not read.
  req.plmn.mcc = in.mcc;
  req.plmn.mnc = in.mnc;
  req.suppress_sim_error_valid = 1;
  req.suppress_sim_error = 1;
  req.mnc_includes_pcs_digit_valid = 1;
  req.mnc_includes_pcs_digit = in.mnc_3digit;
  req.always_send_plmn_name_valid = 1;
  req.always_send_plmn_name = 1;
  if (in.plmn_name_rat) {
    req.rat_valid = 1;
    req.rat = in.plmn_name_rat;
  }
  nas_get_plmn_name_resp_msg_v01 resp{};
  int rc = vant_nas_send(QMI_NAS_GET_PLMN_NAME_REQ_MSG_V01, &req, sizeof req, &resp, sizeof resp,
                         VANT_NAS_PLMN_NAME_TIMEOUT_MS);
  if (rc == QMI_NO_ERR && resp.eons_plmn_name_3gpp_valid) {
    const auto &n = resp.eons_plmn_name_3gpp;
    // At most the field's 60 bytes, whatever the answer claims.
    size_t len = std::min<size_t>(std::min<size_t>(n.long_name_len, sizeof n.long_name),
                                  VANT_NETWORK_NAME_MAX);
    // The length is the smallest of the claimed length, the source field and 60, and the
    // terminator goes right after it. The names are left untouched when the request fails or
    // carries no 3GPP name.
    memcpy(info->reg.long_name, n.long_name, len);
    info->reg.long_name[len] = '\0';
    len = std::min<size_t>(std::min<size_t>(n.short_name_len, sizeof n.short_name),
                           VANT_NETWORK_NAME_MAX);
    memcpy(info->reg.short_name, n.short_name, len);
    info->reg.short_name[len] = '\0';
  }
  vant_network_reg_record &reg = info->reg;
  if (in.mnc_3digit) {
    // Each part is reduced modulo 1000 so the text fits the 7-byte field. For example, MCC 460 and
    // MNC 1 give "460001" and 460001 with a three-digit MNC, and "46001" and 46001 otherwise.
    snprintf(reg.plmn, sizeof reg.plmn, "%03d%03d", in.mcc % 1000, in.mnc % 1000);
    reg.plmn_num = int32_t(in.mcc) * 1000 + in.mnc;
  } else {
    snprintf(reg.plmn, sizeof reg.plmn, "%03d%02d", in.mcc % 1000, in.mnc % 1000);
    reg.plmn_num = int32_t(in.mcc) * 100 + in.mnc;
  }
}

}  // namespace

void vant_network_reg_steps(vant_network_info *info)
{
  // The order is required. sys_info_step reads the radio interface from serving_step,
  // reg_state_step reads both, act_step uses the sys-info candidate, and plmn_name_step uses the
  // PLMN and name RAT collected before it.
  reg_inputs in;
  serving_step(info, in);
  sys_info_step(info, in);
  reg_state_step(info, in);
  act_step(info, in);
  plmn_name_step(info, in);
}

int vant_network_pal_get_network_info(int32_t, vant_network_info *info)
{
  if (!info) {
    VANT_LOG(VANT_LOG_ERR, "signal_info is NULL!\n");
    return 3;
  }
  // Either flag runs all three registration, cell and band parts. The reg.ps and reg.cs request
  // flags are not consulted here.
  if (info->serving.req_flag || info->reg_req_flag) {
    vant_network_reg_steps(info);
    vant_network_cell_step(info);
    vant_network_band_step(info);
  }
  if (info->signal.req_flag)
    vant_network_signal_step(info);
  if (info->ca.req_flag)
    vant_network_ca_step(info);
  // Returns 0 even when steps failed. Their parts of the record are then left as the step-specific
  // rules above describe.
  return 0;
}

int32_t vant_network_pal_last_rat(void)
{
  // This is the value written by sys_info_step's radio-interface switch: 0 GSM, 6 UMTS, 7 LTE.
  return g_nas_state.last_rat.load();
}

int vant_network_pal_get_emm_cause(int32_t *rat, int32_t *emm_cause, int32_t *mm_cause)
{
  if (!rat || !emm_cause || !mm_cause) {
    VANT_LOG(VANT_LOG_ERR, "The param is null\n");
    return 3;
  }
  nas_get_serving_system_resp_msg_v01 resp{};
  int rc = vant_nas_send(QMI_NAS_GET_SERVING_SYSTEM_REQ_MSG_V01, nullptr, 0, &resp, sizeof resp,
                         VANT_NAS_TIMEOUT_MS);
  // On failure the three outputs are not written.
  if (rc != QMI_NO_ERR) {
    VANT_LOG(VANT_LOG_ERR, "get emmcause failed! clientMsgErr1:%d\n", rc);
    return 3;
  }
  *rat = *emm_cause = *mm_cause = 0;
  const auto &ss = resp.info.serving_system;
  uint32_t radio = ss.radio_if_len ? ss.radio_if[0] : 0;
  // The causes are reported only while not registered on a known radio interface. They are read
  // from the shared state, not from this answer, and otherwise all three stay 0.
  if (ss.registration_state != NAS_REGISTERED_V01 && radio != 0) {
    // With reject domain 3 only the PS cause is given, with RAT 7. Otherwise RAT is 6 and each
    // cause is given only for a domain that is detached.
    if (g_nas_state.reject_domain.load() == 3) {
      *rat = 7;
      *emm_cause = g_nas_state.ps_reject_cause.load();
    } else {
      *rat = 6;
      if (ss.cs_attach_state == NAS_DETACHED_V01)
        *mm_cause = g_nas_state.cs_reject_cause.load();
      if (ss.ps_attach_state == NAS_DETACHED_V01)
        *emm_cause = g_nas_state.ps_reject_cause.load();
    }
  }
  return 0;
}

int vant_network_pal_get_network_mccmnc(uint16_t *mcc, uint16_t *mnc, uint8_t *mnc_3digit)
{
  if (!mcc || !mnc || !mnc_3digit)
    return -1;
  nas_get_home_network_resp_msg_v01 resp{};
  int rc = vant_nas_send(QMI_NAS_GET_HOME_NETWORK_REQ_MSG_V01, nullptr, 0, &resp, sizeof resp,
                         VANT_NAS_TIMEOUT_MS);
  // An answer failing with error 16 passes this check and is then reported by the next one as not
  // provisioned. Any other failure is caught here. Both paths leave the outputs unwritten.
  if (rc != QMI_NO_ERR || (resp.resp.result != QMI_RESULT_SUCCESS_V01 && resp.resp.error != 16)) {
    VANT_LOG(VANT_LOG_ERR, "Sending %s failed: rc=%i, resp.result=%i, resp.error=%i\n",
             "QMI_NAS_GET_HOME_NETWORK_REQ_MSG_V01", rc, int(resp.resp.result), int(resp.resp.error));
    return -1;
  }
  if (resp.resp.result != QMI_RESULT_SUCCESS_V01) {
    VANT_LOG(VANT_LOG_ERR, "Home Network has not been provisioned\n");
    return -1;
  }
  *mcc = resp.home_network.mobile_country_code;
  *mnc = resp.home_network.mobile_network_code;
  *mnc_3digit = resp.nw2_mnc_pcs_valid ? (resp.mnc_includes_pcs_digit ? 1 : 0) : 0;
  // The MNC is flagged as three-digit only when the answer carries the PCS-digit field and that
  // field is set.
  return 0;
}
