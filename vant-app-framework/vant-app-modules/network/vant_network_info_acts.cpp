// Acts that answer from the network information record: network information, signal, cell
// information, reject causes and the stored-record list.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

#include "vant_act.h"
#include "vant_log.h"
#include "vant_network_internal.h"

namespace {

// Capacity of the cell and CA texts, terminator included.
constexpr size_t kTextSize = 512;

// Appends to a fixed text, bounded by what is left.
void append(char *text, size_t size, const char *fmt, ...) __attribute__((format(printf, 3, 4)));
// strnlen stops at size, so an unterminated buffer counts as full. Once one byte or less is left
// nothing is written, and vsnprintf cuts longer output, so a terminated text stays terminated and
// long neighbour lists are cut short.
void append(char *text, size_t size, const char *fmt, ...)
{
  size_t used = strnlen(text, size);
  if (used >= size - 1)
    return;
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(text + used, size - used, fmt, ap);
  va_end(ap);
}

// The RSRP field of the cell text: the smaller of 34 and trunc(rsrp + 36.5).
int32_t rsrp_field(int32_t rsrp)
{
  // For rsrp -100, -63.5 truncates toward zero to -63; for -1, 35.5 gives 35, which is capped to
  // 34.
  return std::min<int32_t>(34, static_cast<int32_t>(rsrp + 36.5));
}

}  // namespace

int vant_network_get_network_info(vant_act_ctx *ctx)
{
  // Capacity 15 matches the fifteen elements added below.
  vant_act_rsp_msg *rsp = vant_network_new_rsp(ctx, 1, 15);
  if (!rsp)
    return 1;
  auto owner = std::make_unique<vant_network_info>();
  vant_network_info &info = *owner;
  memset(&info, 0, sizeof info);
  // Request flags for the serving cell, registration, PS and CS are always raised. CA and signal
  // are raised only when the request asks for CA, a missing element counting as no.
  info.serving.req_flag = 1;
  info.reg_req_flag = 1;
  info.reg.ps.req_flag = 1;
  info.reg.cs.req_flag = 1;
  int32_t ca = 0;
  if (vant_get_act_data_ele_int32(ctx->req, E_NW_CA_REQ, &ca) != 0) {
    VANT_LOG(VANT_LOG_DEBUG, "get cainfo valid faild!\n");
    ca = 0;
  }
  if (ca) {
    info.ca.req_flag = 1;
    info.signal.req_flag = 1;
  }
  vant_network_pal_get_network_info(vant_network_pal_get_active_sub(), &info);
  // The copy is taken before the unregistered case clears info, so the list act sees the record as
  // the adapter returned it.
  g_network.stored = info;

  // Indexed by radio class 1 to 8 only while the PS state is 1 or 5. Class 3 reports 6, class 7
  // reports 8 and class 8 reports 7; any other class reports 0.
  static const int32_t rat_codes[] = {1, 4, 6, 4, 4, 4, 8, 7};
  int32_t rat = 0;
  vant_network_reg_record &r = info.reg;
  if (r.ps.state == 1 || r.ps.state == 5) {
    if (r.radio_class >= 1 && r.radio_class <= 8)
      rat = rat_codes[r.radio_class - 1];
  } else {
    VANT_LOG(VANT_LOG_DEBUG, "no in regist  clean up!\n");
    // r refers into info, so this also clears the registration fields reported below, leaving only
    // home set.
    memset(&info, 0, sizeof info);
    info.reg.home = 1;
  }
  char ca_text[kTextSize] = {};
  if (ca)
    vant_network_cainfo_build(&info, ca_text, sizeof ca_text);
  int32_t format = 0;
  // A positive read overrides the adapter's format; otherwise the record's own value is sent,
  // which is zero after a clear.
  if (vant_dm_read(&g_network.dm, NETWORK_DATA_MODE_PREF_ID, &format, sizeof format) > 0)
    r.format_mode = format;
  else
    VANT_LOG(VANT_LOG_DEBUG, "read format fail\n");

  // Results are ORed, so the return is nonzero on any failed add but names no single cause.
  int rc = vant_add_act_data_ele_str(rsp, 0, E_NW_PLMN, r.plmn);
  rc |= vant_add_act_data_ele_str(rsp, 0, E_NW_LONG_NAME, r.long_name);
  rc |= vant_add_act_data_ele_str(rsp, 0, E_NW_SHORT_NAME, r.short_name);
  rc |= vant_add_act_data_ele_int32(rsp, 0, E_NW_CS_LAC, r.cs.lac);
  rc |= vant_add_act_data_ele_int32(rsp, 0, E_NW_ACT, rat);
  rc |= vant_add_act_data_ele_int32(rsp, 0, E_NW_CS_CELL_ID, int32_t(uint32_t(r.cs.cell_id)));
  rc |= vant_add_act_data_ele_int32(rsp, 0, E_NW_PS_ACT, r.ps.act);
  rc |= vant_add_act_data_ele_int32(rsp, 0, E_NW_RAC, r.ps.rac);
  rc |= vant_add_act_data_ele_int32(rsp, 0, E_NW_TAC, r.ps.lac_or_tac);
  rc |= vant_add_act_data_ele_int32(rsp, 0, E_NW_CELL_ID, int32_t(uint32_t(r.ps.cell_id)));
  rc |= vant_add_act_data_ele_int32(rsp, 0, E_NW_PS_LAC, r.ps.lac);
  rc |= vant_add_act_data_ele_str(rsp, 0, E_NW_CA_TEXT, ca_text);
  rc |= vant_add_act_data_ele_int32(rsp, 0, E_NW_FORMAT, r.format_mode);
  rc |= vant_add_act_data_ele_str(rsp, 0, E_NW_OPER_LONG, r.long_name);
  rc |= vant_add_act_data_ele_str(rsp, 0, E_NW_OPER_SHORT, r.short_name);
  if (rc != 0)
    VANT_LOG(VANT_LOG_ERR, "add net work info result faild!\n");
  return rc;
}

int vant_network_get_sig(vant_act_ctx *ctx)
{
  auto owner = std::make_unique<vant_network_info>();
  vant_network_info &info = *owner;
  vant_network_query(info, true, true);
  // Capacity 35 equals the number of rows.
  vant_act_rsp_msg *rsp = vant_network_new_rsp(ctx, 1, 35);
  if (!rsp)
    return 1;
  const vant_signal_info &s = info.signal;
  // Row numbers are element rows of this module. Row 0x31 is always 0 and 0x22 always 1, and rows
  // 0x36 and 0x46 both carry tail[2].
  const struct {
    uint32_t n;
    int32_t value;
  } rows[] = {
      {0x10, s.csq_rssi},      {0x11, s.csq_ber},       {0x1d, s.ecno_index},
      {0x1e, s.rscp_index},    {0x31, 0},               {0x22, 1},
      {0x32, s.gsm_rssi},      {0x33, s.gsm_reserved},  {0x34, s.wcdma_rssi},
      {0x35, s.wcdma_reserved}, {0x36, s.tail[2]},      {0x37, s.tdscdma_rssi},
      {0x38, s.tdscdma_rscp},  {0x39, s.tdscdma_ecio},  {0x3a, s.lte_rssi},
      {0x3b, s.lte_rsrp},      {0x3c, s.lte_snr},       {0x3d, s.lte_rsrq},
      {0x3e, s.cdma_rssi},     {0x3f, s.cdma_ecio},     {0x40, s.hdr_rssi},
      {0x41, s.hdr_ecio},      {0x42, s.hdr_sinr},      {0x43, s.hdr_reserved},
      {0x44, s.tail[0]},       {0x45, s.tail[1]},       {0x46, s.tail[2]},
      {0x47, s.tail[3]},       {0x48, s.nr_value1},     {0x49, s.nr_value3},
      {0x4a, s.nr_value2},     {0x59, s.lte_reserved1}, {0x5a, s.lte_reserved2},
      {0x5b, s.reserved3},     {0x5c, s.reserved4},
  };
  int rc = 0;
  for (const auto &row : rows)
    rc |= vant_add_act_data_ele_int32(rsp, 0, vant_network_id(row.n), row.value);
  if (rc != 0)
    VANT_LOG(VANT_LOG_ERR, "Add sig result faild !\n");
  return rc;
}

int vant_network_get_cell_info(vant_act_ctx *ctx)
{
  char text[kTextSize] = {};
  auto owner = std::make_unique<vant_network_info>();
  vant_network_info &info = *owner;
  vant_network_query(info, true, false);
  const vant_cell_info &c = info.serving;
  // Only access technologies 7 (LTE), 11 (NR) and 6 (UMTS) produce text; any other value leaves
  // the text empty.
  switch (c.act) {
  case 7: {
    int32_t p = rsrp_field(c.lte_rsrp);
    // The RSRP field is printed twice, and RSRQ becomes 2 * (rsrq + 43), so rsrq -10 prints 66.
    // The MNC is padded to two digits, and the TAC, cell id and ARFCN are hexadecimal.
    append(text, sizeof text, "\r\nLTE/eMTC/NB-IoT service cell: \r\n%d,%d,%d,%02d,%X,%X,%X,%d,%d,%d,%d,%d,%d,%d",
           1, 4, c.mcc, c.mnc, unsigned(c.tac), unsigned(uint32_t(c.cell_id)), c.arfcn, c.pci,
           c.band, c.bandwidth, 2 * c.lte_srxlev, p, p, 2 * (c.lte_rsrq + 43));
    if (info.neighbour_count) {
      append(text, sizeof text, "\r\nLTE/eMTC/NB-IoT neighbor cell:");
      // Bounded by both the reported count and the array size, so an oversized count cannot read
      // past the neighbours.
      for (uint8_t i = 0; i < info.neighbour_count && i < VANT_NETWORK_NEIGHBOUR_MAX; i++) {
        const vant_cell_info &n = info.neighbours[i];
        int32_t pn = rsrp_field(n.lte_rsrp);
        append(text, sizeof text, "\r\n%d,%d,,,,,%X,%X,,,%d,%d,%d", 2, 4, n.arfcn, n.pci, pn, pn,
               2 * (n.lte_rsrq + 43));
      }
    }
    break;
  }
  case 11:
    // The NR line prints the fixed values 46, 34, 34 and 0 in place of measured signal fields.
    append(text, sizeof text, "\r\nNR service cell: \r\n%d,%d,%d,%02d,%X,%X,%X,%d,%d,%d,%d,%d,%d,%d", 1,
           9, c.mcc, c.mnc, unsigned(c.tac), unsigned(uint32_t(c.cell_id)), c.arfcn, c.pci, c.band,
           c.bandwidth, 46, 34, 34, 0);
    break;
  case 6:
    // RSCP is shifted by 121, so -90 prints 31, and Ec/Io prints as 49 - 2 * ecio, so 5 prints 39.
    append(text, sizeof text,
           " \r\nUMTS service cell: \r\n%d,%d,%d,%02d,%X,%X,%X,%d,%d,%d,%d,%d,%d,%d,%d", 1, 2, c.mcc,
           c.mnc, unsigned(c.lac), unsigned(uint32_t(c.cell_id)), c.arfcn, c.pci, c.band, 0,
           c.umts_rscp + 121, 0, c.rx_level, 0, 49 - 2 * c.umts_ecio);
    break;
  default:
    break;
  }
  VANT_LOG(VANT_LOG_DEBUG, "cell_str is %s!\n", text);
  vant_act_rsp_msg *rsp = vant_network_new_rsp(ctx, 1, 1);
  if (!rsp)
    return 1;
  int rc = vant_add_act_data_ele_str(rsp, 0, E_NW_CELL_TEXT, text);
  if (rc != 0)
    VANT_LOG(VANT_LOG_ERR, "add net work info result faild!\n");
  return rc;
}

int vant_network_get_emm_cause(vant_act_ctx *ctx)
{
  if (!ctx) {
    VANT_LOG(VANT_LOG_ERR, "Error,param pointer is NULL!\n");
    return 3;
  }
  vant_act_rsp_msg *rsp = vant_network_new_rsp(ctx, 1, 3);
  // Unlike the other acts, a failed response here gives 3, as does every other failure.
  if (!rsp)
    return 3;
  int32_t rat = 0, emm = 0, mm = 0;
  if (vant_network_pal_get_emm_cause(&rat, &emm, &mm) != 0) {
    VANT_LOG(VANT_LOG_ERR, "get reject cause result faild!\n");
    return 3;
  }
  // Each failed add returns at once, leaving the later elements out.
  if (vant_add_act_data_ele_int32(rsp, 0, E_NW_EMM_RAT, rat) != 0) {
    VANT_LOG(VANT_LOG_ERR, "add current_rat result faild!\n");
    return 3;
  }
  if (vant_add_act_data_ele_int32(rsp, 0, E_NW_EMM_CAUSE, emm) != 0) {
    VANT_LOG(VANT_LOG_ERR, "add emm_cause result faild!\n");
    return 3;
  }
  if (vant_add_act_data_ele_int32(rsp, 0, E_NW_MM_CAUSE, mm) != 0) {
    VANT_LOG(VANT_LOG_ERR, "add mm cause result faild!\n");
    return 3;
  }
  return 0;
}

int vant_network_get_network_info_list(vant_act_ctx *ctx)
{
  // Works on the record the network-information act stored, not on a fresh query. It clears that
  // stored record when it is not registered.
  vant_network_info &st = g_network.stored;
  int32_t roaming = 0;
  const char *type = "";
  if (st.reg.ps.state == 1 || st.reg.ps.state == 5) {
    roaming = st.reg.home == 0 ? 1 : 0;
    // Radio class 1 is GSM, 3 is LTE and 7 is NR, while 2 and 4 to 6 are UMTS. Any other class
    // leaves the type empty.
    static const char *const types[] = {"GSM-CELL", "UMTS-CELL", "LTE-CELL", "UMTS-CELL",
                                        "UMTS-CELL", "UMTS-CELL", "NR-CELL"};
    if (st.reg.radio_class >= 1 && st.reg.radio_class <= 7)
      type = types[st.reg.radio_class - 1];
  } else {
    VANT_LOG(VANT_LOG_DEBUG, "no in regist  clean up!\n");
    memset(&st, 0, sizeof st);
    st.reg.home = 1;
  }
  // Class 8 while registered gives two objects: the serving cell as LTE and the secondary cell as
  // NR.
  bool dual = st.reg.radio_class == 8 && (st.reg.ps.state == 1 || st.reg.ps.state == 5);
  vant_act_rsp_msg *rsp = vant_network_new_rsp(ctx, dual ? 2 : 1, 6);
  if (!rsp)
    return 1;
  auto row = [&](int32_t i, const char *cell_type, const vant_cell_info &c, int32_t lac) {
    char id[24];
    // 24 bytes hold the 20 digits of the largest 64-bit value plus a terminator. The id goes out
    // as decimal text, unlike the hexadecimal in the cell text.
    snprintf(id, sizeof id, "%llu", static_cast<unsigned long long>(c.cell_id));
    int rc = vant_add_act_data_ele_str(rsp, i, E_NW_CELL_TYPE, cell_type);
    rc |= vant_add_act_data_ele_int32(rsp, i, E_NW_LIST_LAC, lac);
    // Roaming is 1 only when registered and home is 0.
    rc |= vant_add_act_data_ele_int32(rsp, i, E_NW_ROAMING, roaming);
    rc |= vant_add_act_data_ele_int32(rsp, i, E_NW_BAND, c.band);
    rc |= vant_add_act_data_ele_int32(rsp, i, E_NW_FREQ, int32_t(c.arfcn));
    rc |= vant_add_act_data_ele_str(rsp, i, E_NW_CELL_ID_TEXT, id);
    return rc;
  };
  int rc;
  if (dual) {
    // The LTE row takes its area code from the PS registration, the NR row from the secondary cell
    // itself.
    rc = row(0, "LTE-CELL", st.serving, st.reg.ps.lac);
    rc |= row(1, "NR-CELL", st.secondary, st.secondary.lac);
  } else {
    rc = row(0, type, st.serving, st.reg.ps.lac);
  }
  if (rc != 0)
    VANT_LOG(VANT_LOG_ERR, "add net work info result faild!\n");
  return rc;
}
