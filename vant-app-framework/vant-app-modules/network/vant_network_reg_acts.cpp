// Acts of registration: operator selection and format, scans and their results, the registration
// state and the URC modes.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "vant_act.h"
#include "vant_dm_setting.h"
#include "vant_log.h"
#include "vant_network_internal.h"

namespace {

// The size of the text that describes the scan for the count act.
constexpr size_t kScanTextSize = 256;

// Waits for the semaphore on the module's thread, logging as both waits do.
void wait_logged(vant_cmn_sem *sem, const char *ok_text)
{
  int rc = vant_network_wait(sem);
  if (rc == VANT_CMN_SEM_OK) {
    VANT_LOG(VANT_LOG_INFO, "%s", ok_text);
  } else if (rc == VANT_CMN_SEM_TIMEOUT) {
    VANT_LOG(VANT_LOG_INFO, "Timeout when registering\r\n");
  }
}

// The access technology of an operator selection as the register record's technology code.
uint32_t tech_of(int32_t act)
{
  switch (act) {
  case 2:
    return 1;
  case 7:
    return 2;
  case 11:
    return 3;
  case 13:
    return 5;
  default:
    return 0;
  }
}

// Applies a zeroed settings record whose only valid flag is `reg_valid`, carrying the selection
// mode, to the active subscription.
int set_selection(uint32_t mode)
{
  vant_network_settings s{};
  s.reg_valid = 1;
  s.selection_mode = mode;
  return vant_network_pal_set_network_setting(vant_network_pal_get_active_sub(), &s);
}

// The kind, 0 to 3, is the first index of `g_network.urc_mode`. Negatives fail the unsigned check.
int read_reg_kind(const vant_act_data *req, int32_t &kind)
{
  if (vant_get_act_data_ele_int32(req, E_NW_REG_KIND, &kind) != 0) {
    VANT_LOG(VANT_LOG_ERR, "get CREG_MODE faild!\n");
    return 3;
  }
  if (uint32_t(kind) > 3) {
    VANT_LOG(VANT_LOG_ERR, "creg_mode err=%d!\n", kind);
    return 3;
  }
  return 0;
}

// Puts the selection of mode in effect: the modem's selection and registration, a detach or a
// scan. 0, or the act's error.
int select_operator(int32_t mode, bool has_oper, const vant_network_register_info &reg)
{
  // Modes that register, including mode 5 with an operator, first re-attach if mode 2 detached
  // earlier, and then clear the flag.
  bool attach_first = mode == 0 || mode == 1 || mode == 4 || (mode == 5 && has_oper);
  if (attach_first && g_network.deregistered == 1) {
    if (vant_network_pal_attach(0) != 0) {
      VANT_LOG(VANT_LOG_ERR, "set attach faild!\n");
      return 3;
    }
    g_network.deregistered = 0;
  }
  int32_t sub = vant_network_pal_get_active_sub();
  switch (mode) {
  // Mode 0: automatic selection, then register.
  case 0:
    if (set_selection(0) != 0) {
      VANT_LOG(VANT_LOG_ERR, "set nw setting faild!\n");
      return 3;
    }
    return vant_network_pal_register(sub, &reg);
  case 1:
  // Modes 1 and 4 register and then wait for `reg_sem`, which `vant_network_msg_process` posts on
  // PS state 1. A failed selection here is only logged.
  case 4: {
    if (set_selection(1) != 0)
      VANT_LOG(VANT_LOG_ERR, "set nw setting faild!\n");
    // Cleared before the request, so that the answer to this one cannot be lost.
    vant_cmn_sem_reset(&g_network.reg_sem);
    int rc = vant_network_pal_register(sub, &reg);
    VANT_LOG(VANT_LOG_DEBUG, "begin to wait\n");
    int w = vant_network_wait(&g_network.reg_sem);
    if (w == VANT_CMN_SEM_OK) {
      VANT_LOG(VANT_LOG_INFO, "Sync regist OK!!!!!!\n");
    } else {
      if (w == VANT_CMN_SEM_TIMEOUT)
        VANT_LOG(VANT_LOG_INFO, "Timeout when registering\r\n");
      // Mode 4 falls back: if the wait did not succeed and the last PS state is 0, automatic
      // selection is restored and the act reports 0.
      if (mode == 4 && g_network.last_ps_value.load() == 0) {
        if (set_selection(0) != 0) {
          VANT_LOG(VANT_LOG_ERR, "set nw setting faild!\n");
          return 3;
        }
        rc = 0;
      }
    }
    return rc;
  }
  // Mode 2 detaches. The flag makes the settings query report selection 2 and makes the next
  // registering mode re-attach.
  case 2:
    if (vant_network_pal_dettach() != 0) {
      VANT_LOG(VANT_LOG_ERR, "set dettach faild!\n");
      return 3;
    }
    g_network.deregistered = 1;
    return 0;
  // Mode 3 does nothing here. Only a format stored by the caller takes effect.
  case 3:
    return 0;
  // Mode 5 without an operator starts a scan and returns without waiting. With an operator it
  // selects manually and registers without waiting.
  default:  // 5
    if (!has_oper) {
      g_network.async_scan = 1;
      if (vant_network_pal_scan(sub, nullptr) != 0) {
        VANT_LOG(VANT_LOG_ERR, "set scan faild!\n");
        return 3;
      }
      return 0;
    }
    if (set_selection(1) != 0) {
      VANT_LOG(VANT_LOG_ERR, "set nw setting faild!\n");
      return 3;
    }
    return vant_network_pal_register(sub, &reg);
  }
}

}  // namespace

// The SIM is checked first, so a request made without a ready SIM answers -1 before its elements
// are read.
int vant_network_set_mode_state(vant_act_ctx *ctx)
{
  int32_t card = 0;
  if (vant_dm_cache_read(VANT_SIM_CARD_STATE_ITEM_ID, &card, sizeof card) <= 0 ||
      card != VANT_SIM_CARD_READY) {
    VANT_LOG(VANT_LOG_ERR, "Error, usim state is not ready!\n");
    return -1;
  }
  if (!ctx || !ctx->req) {
    VANT_LOG(VANT_LOG_ERR, "NETWORK regist in_param_table is NULL!\n");
    return 3;
  }
  // A missing or unknown mode is refused rather than reported as done.
  int32_t mode = 0;
  if (vant_get_act_data_ele_int32(ctx->req, E_NW_SEL_MODE, &mode) != 0) {
    VANT_LOG(VANT_LOG_ERR, "get format error!!!\n");
    return 3;
  }
  if (mode < 0 || mode > 5) {
    VANT_LOG(VANT_LOG_ERR, "get format error!!!\n");
    return 3;
  }
  // +COPS= brings its format along: format and selection are one setting, all of it or none.
  int32_t format = 0;
  // The format is optional; when present it must be 0, 1 or 2.
  const bool with_format = vant_get_act_data_ele_int32(ctx->req, E_NW_FORMAT, &format) == 0;
  if (with_format && uint32_t(format) > 2) {
    VANT_LOG(VANT_LOG_ERR, "parma error !!!\n");
    return 3;
  }
  vant_network_register_info reg{};
  const char *oper = vant_get_act_data_ele_str(ctx->req, E_NW_OPERATOR);
  VANT_LOG(VANT_LOG_DEBUG, "oper_mode = %s\n", oper ? oper : "");
  // A long operator string is cut to `reg.oper`, and the result is always terminated.
  if (oper)
    snprintf(reg.oper, sizeof reg.oper, "%s", oper);
  else
    VANT_LOG(VANT_LOG_DEBUG, "get oper_mode error!!!\n");
  int32_t act = 0;
  if (vant_get_act_data_ele_int32(ctx->req, E_NW_ACT, &act) != 0)
    VANT_LOG(VANT_LOG_DEBUG, "get rat error!!!\n");
  else
    reg.tech = tech_of(act);

  // `applied` tells a failure before the lambda ran, answered 3, from the selection's own result,
  // which is returned as it is.
  bool applied = false;
  const vant_dm_write_item items[] = {{NETWORK_DATA_MODE_PREF_ID, &format, sizeof format}};
  int rc = vant_dm_write_setting(&g_network.dm, items, with_format ? 1 : 0, [&] {
    applied = true;
    return select_operator(mode, oper != nullptr, reg);
  });
  if (rc != 0 && !applied) {
    VANT_LOG(VANT_LOG_ERR, "save error!!!\n");
    return 3;
  }
  return rc;
}

int vant_network_set_format_mode(vant_act_ctx *ctx)
{
  // An absent format, or a missing request, stores 0.
  int32_t format = 0;
  if (ctx && ctx->req)
    vant_get_act_data_ele_int32(ctx->req, E_NW_FORMAT, &format);
  if (uint32_t(format) > 2) {
    VANT_LOG(VANT_LOG_ERR, "parma error !!!\n");
    return 3;
  }
  // Stored alone: the operator answers read it from the store.
  const vant_dm_write_item items[] = {{NETWORK_DATA_MODE_PREF_ID, &format, sizeof format}};
  if (vant_dm_write_setting(&g_network.dm, items, 1, nullptr) != 0) {
    VANT_LOG(VANT_LOG_ERR, "save error!!!\n");
    return 3;
  }
  return 0;
}

// A scan with wait 1 resets `scan_sem`, starts the scan and waits for the event that posts it.
// Without wait 1, five elements are required and their values are discarded. Example: no wait
// element leaves `wait` 0, and the first row answers 502.
int vant_network_scan_network(vant_act_ctx *ctx)
{
  const vant_act_data *req = ctx ? ctx->req : nullptr;
  int32_t v = 0, wait = 0;
  vant_get_act_data_ele_int32(req, E_NW_ACT, &v);
  bool has_wait = vant_get_act_data_ele_int32(req, E_NW_SCAN_WAIT, &wait) == 0;
  if (wait != 1) {
    static const struct {
      uint32_t id;
      const char *text;
    } required[] = {{E_NW_SCAN_WAIT, "Get rat faild!\n"},
                    {E_NW_PLMN_NUM, "Get plmn faild!\n"},
                    {E_NW_BAND, "Get band faild!\n"},
                    {E_NW_CELL_ID, "Get cell id faild!\n"},
                    {E_NW_FREQ, "Get center freqency faild!\n"}};
    for (const auto &r : required) {
      // The wait element was read once already, so its row uses `has_wait` instead of reading
      // again.
      if ((r.id == E_NW_SCAN_WAIT && !has_wait) ||
          (r.id != E_NW_SCAN_WAIT && vant_get_act_data_ele_int32(req, r.id, &v) != 0)) {
        VANT_LOG(VANT_LOG_ERR, "%s", r.text);
        return 502;
      }
    }
  }
  if (wait == 1)
    vant_cmn_sem_reset(&g_network.scan_sem);
  int rc = vant_network_pal_scan(vant_network_pal_get_active_sub(), nullptr);
  if (wait == 1) {
    VANT_LOG(VANT_LOG_DEBUG, "manual regist is process\n");
    // A scan that did not start has nothing to wait for.
    if (rc == 0)
      wait_logged(&g_network.scan_sem, "Sync regist OK\r\n");
    VANT_LOG(VANT_LOG_DEBUG, "End to send urc info.\n");
  }
  // A scan that fails to start answers -1, whether or not it would have waited.
  if (rc != 0) {
    VANT_LOG(VANT_LOG_ERR, "Get nr_state faild!\n");
    return -1;
  }
  return 0;
}

// Answers the scan count, the scan state and a text of at most 255 characters built by the
// adapter.
int vant_network_get_scan_network_result_count(vant_act_ctx *ctx)
{
  VANT_LOG(VANT_LOG_DEBUG, "Begin to get scan result\n");
  auto rec = std::make_unique<vant_network_scan_record>();
  vant_network_pal_get_scan_result(vant_network_pal_get_active_sub(), rec.get());
  VANT_LOG(VANT_LOG_DEBUG, "End to get scan result\n");
  char text[kScanTextSize] = {};
  // Room is left for the ranges the +COPS=? answer appends.
  vant_network_pal_get_scan_result_build(text, sizeof text, sizeof "(0,1,2,3,4),(0,1,2)" - 1);
  VANT_LOG(VANT_LOG_DEBUG, " str===%s\n", text);
  vant_act_rsp_msg *rsp = vant_network_new_rsp(ctx, 1, 3);
  if (!rsp)
    return 1;
  vant_add_act_data_ele_int32(rsp, 0, E_NW_SCAN_COUNT, rec->count);
  vant_add_act_data_ele_int32(rsp, 0, E_NW_SCAN_STATE, int32_t(rec->state));
  int rc = vant_add_act_data_ele_str(rsp, 0, E_NW_SCAN_TEXT, text);
  if (rc != 0)
    VANT_LOG(VANT_LOG_ERR, "add respond failed faild!\n");
  return rc;
}

int vant_network_get_scan_network_result(vant_act_ctx *ctx)
{
  VANT_LOG(VANT_LOG_DEBUG, "Begin to get scan result\n");
  auto rec = std::make_unique<vant_network_scan_record>();
  vant_network_pal_get_scan_result(vant_network_pal_get_active_sub(), rec.get());
  VANT_LOG(VANT_LOG_DEBUG, "END to get scan result\n");
  // The row count is capped at `VANT_NETWORK_SCAN_MAX`. With no rows, or a state other than
  // results, the act answers nothing and returns 0.
  int32_t n = std::min<int32_t>(rec->count, VANT_NETWORK_SCAN_MAX);
  if (n == 0 || rec->state != VANT_SCAN_STATE_RESULTS)
    return 0;
  VANT_LOG(VANT_LOG_DEBUG, "Begin to output scan result,num is %d \n", n);
  // Each row carries 13 elements, matching the additions below.
  vant_act_rsp_msg *rsp = vant_network_new_rsp(ctx, n, 13);
  if (!rsp)
    return 1;
  int rc = 0;
  for (int32_t i = 0; i < n; i++) {
    const vant_network_scan_entry &e = rec->entries[i];
    char cell[24];
    // The 64-bit cell id goes out as decimal text; its at most 20 digits fit the 24-byte buffer.
    snprintf(cell, sizeof cell, "%llu", static_cast<unsigned long long>(e.cell_id));
    rc = vant_add_act_data_ele_int32(rsp, i, E_NW_SCAN_INDEX, e.index);
    rc |= vant_add_act_data_ele_int32(rsp, i, E_NW_SCAN_STATE_OF, int32_t(e.state));
    rc |= vant_add_act_data_ele_int32(rsp, i, E_NW_PLMN_NUM, int32_t(e.plmn_num));
    rc |= vant_add_act_data_ele_int32(rsp, i, E_NW_ACT, int32_t(e.rat));
    rc |= vant_add_act_data_ele_int32(rsp, i, E_NW_SCAN_VALUE_1, int32_t(e.values[0]));
    rc |= vant_add_act_data_ele_int32(rsp, i, E_NW_SCAN_VALUE_2, int32_t(e.values[1]));
    rc |= vant_add_act_data_ele_int32(rsp, i, E_NW_SCAN_VALUE_3, int32_t(e.values[2]));
    rc |= vant_add_act_data_ele_int32(rsp, i, E_NW_SCAN_VALUE_4, int32_t(e.values[3]));
    rc |= vant_add_act_data_ele_str(rsp, i, E_NW_CELL_ID_TEXT, cell);
    rc |= vant_add_act_data_ele_str(rsp, i, E_NW_OPER_LONG, e.long_name);
    rc |= vant_add_act_data_ele_str(rsp, i, E_NW_OPER_SHORT, e.short_name);
    rc |= vant_add_act_data_ele_str(rsp, i, E_NW_PLMN, e.plmn);
    rc |= vant_add_act_data_ele_int32(rsp, i, E_NW_FREQ, int32_t(e.freq));
  }
  if (rc != 0)
    VANT_LOG(VANT_LOG_ERR, "add respond failed faild!\n");
  return rc;
}

// Requires four elements, whose values are discarded, and starts a scan without waiting. The
// result arrives later through the scan event and its indication.
int vant_network_async_scan_network(vant_act_ctx *ctx)
{
  const vant_act_data *req = ctx ? ctx->req : nullptr;
  static const struct {
    uint32_t id;
    const char *text;
  } required[] = {{E_NW_ACT, "Get rat faild!\n"},
                  {E_NW_PLMN_NUM, "Get plmn faild!\n"},
                  {E_NW_CELL_ID, "Get cell id faild!\n"},
                  {E_NW_FREQ, "Get center freqency faild!\n"}};
  for (const auto &r : required) {
    int32_t v;
    if (vant_get_act_data_ele_int32(req, r.id, &v) != 0) {
      VANT_LOG(VANT_LOG_ERR, "%s", r.text);
      return 502;
    }
  }
  if (vant_network_pal_scan(vant_network_pal_get_active_sub(), nullptr) != 0) {
    VANT_LOG(VANT_LOG_ERR, "Get nr_state faild!\n");
    return -1;
  }
  return 0;
}

int vant_network_register(vant_act_ctx *ctx)
{
  if (!ctx || !ctx->req) {
    VANT_LOG(VANT_LOG_ERR, "NETWORK regist in_param_table is NULL!\n");
    return 3;
  }
  int32_t act = 0, plmn = 0;
  if (vant_get_act_data_ele_int32(ctx->req, E_NW_ACT, &act) != 0) {
    VANT_LOG(VANT_LOG_ERR, "Get rat faid!\n");
    return 3;
  }
  if (vant_get_act_data_ele_int32(ctx->req, E_NW_PLMN_NUM, &plmn) != 0) {
    VANT_LOG(VANT_LOG_ERR, "Get plmn faid!\n");
    return 3;
  }
  vant_network_register_info reg{};
  // The request's value is used directly as the technology code, not through `tech_of`.
  reg.tech = uint32_t(act);
  // The PLMN number becomes the operator text in decimal. Example: 12345 gives "12345".
  snprintf(reg.oper, sizeof reg.oper, "%d", plmn);
  return vant_network_pal_register(vant_network_pal_get_active_sub(), &reg);
}

int vant_network_get_network_regitst_state(vant_act_ctx *ctx)
{
  VANT_LOG(VANT_LOG_DEBUG, "NETWORK vant_network_get_register_inof!\n");
  vant_act_rsp_msg *rsp = vant_network_new_rsp(ctx, 1, 6);
  if (!rsp)
    return 1;
  vant_network_info info;
  vant_network_query(info, false, false);
  const vant_network_reg_record &r = info.reg;
  VANT_LOG(VANT_LOG_DEBUG, "current state is:ps= %d, cs= %d\n", r.ps.state, r.cs.state);
  int rc = 0;
  auto add = [&](uint32_t id, int32_t value) {
    rc = vant_add_act_data_ele_int32(rsp, 0, id, value);
    if (rc != 0)
      VANT_LOG(VANT_LOG_ERR, "add regist state result faild!\n");
  };
  // PS states 1 and 5 are reported as 2, and every other state as 0.
  add(E_NW_PS_REGISTERED, r.ps.state == 1 || r.ps.state == 5 ? 2 : 0);
  add(E_NW_PS_STATE, r.ps.state);
  add(E_NW_PS_CAUSE, r.ps.reject_cause);
  add(E_NW_CS_STATE, r.cs.state);
  add(E_NW_CS_CAUSE, r.cs.reject_cause);
  // The cause type is always reported as 0.
  add(E_NW_CAUSE_TYPE, 0);
  // `add` overwrites `rc`, so only the last addition decides the result.
  return rc;
}

int vant_network_set_network_state_report_mode(vant_act_ctx *ctx)
{
  VANT_LOG(VANT_LOG_DEBUG, "ENTER set_network_state_report_mode!\n");
  const vant_act_data *req = ctx ? ctx->req : nullptr;
  int32_t kind = 0, mode = 0;
  int rc = read_reg_kind(req, kind);
  if (rc != 0)
    return rc;
  if (vant_get_act_data_ele_int32(req, E_NW_URC_MODE, &mode) != 0) {
    VANT_LOG(VANT_LOG_ERR, "get UNSOLICITED_MODE faild!\n");
    return 3;
  }
  // The mode must be 0 to 3; the unsigned compare refuses negatives.
  if (uint32_t(mode) > 3) {
    VANT_LOG(VANT_LOG_ERR, "unsolicited_mode err=%d!\n", mode);
    return 3;
  }
  // The mode is kept per kind and per subscription, and only for the subscription active now.
  g_network.urc_mode[kind][vant_network_pal_get_active_sub()] = uint32_t(mode);
  return 0;
}

int vant_network_get_unsolicited_mode(vant_act_ctx *ctx)
{
  VANT_LOG(VANT_LOG_DEBUG, "ENTER vant_network_get_setting_inof!\n");
  int32_t kind = 0;
  int rc = read_reg_kind(ctx ? ctx->req : nullptr, kind);
  if (rc != 0)
    return rc;
  vant_act_rsp_msg *rsp = vant_network_new_rsp(ctx, 1, 1);
  if (!rsp)
    return 1;
  // This reads back the value that `vant_network_set_network_state_report_mode` stored for the
  // same kind and active subscription.
  rc = vant_add_act_data_ele_int32(rsp, 0, E_NW_URC_MODE,
                                   int32_t(g_network.urc_mode[kind][vant_network_pal_get_active_sub()]));
  if (rc != 0)
    VANT_LOG(VANT_LOG_ERR, "add nw setting result faild!\n");
  return rc;
}
