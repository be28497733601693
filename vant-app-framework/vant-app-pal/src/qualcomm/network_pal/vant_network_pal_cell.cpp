// The cell-location, RF-band and carrier-aggregation steps of the network information query, the
// band and bandwidth numbering and the carrier-aggregation text.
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

// Each run maps a range of modem active-band values onto consecutive band codes: a value inside
// [first, last] becomes code + (value - first).
struct band_range {
  uint32_t first;
  uint32_t last;
  int32_t code;  // code of the first; the others follow one by one
};

// Runs of consecutive codes; single values are runs of one.
const band_range k_bands[] = {
    {80, 88, 1},       {90, 91, 10},      {120, 128, 101},   {129, 133, 1010},  {134, 134, 117},
    {135, 142, 133},   {143, 146, 118},   {147, 148, 124},   {149, 151, 141},   {152, 152, 123},
    {153, 153, 126},   {154, 154, 132},   {158, 160, 128},   {161, 161, 166},   {163, 163, 146},
    {164, 164, 127},   {165, 165, 131},   {166, 166, 171},   {167, 168, 147},   {169, 170, 167},
    {171, 171, 149},   {172, 172, 185},   {173, 174, 172},   {175, 175, 186},   {250, 252, 501},
    {253, 253, 505},   {254, 255, 507},   {256, 256, 5020},  {257, 257, 5028},  {258, 258, 5038},
    {259, 259, 5041},  {260, 261, 5050},  {262, 262, 5066},  {263, 264, 5070},  {265, 265, 5074},
    {266, 276, 5075},  {277, 280, 50257}, {281, 281, 50260}, {282, 282, 5012},  {283, 283, 5025},
    {284, 284, 5034},  {285, 285, 5039},  {286, 286, 5040},  {287, 287, 5065},  {288, 288, 5086},
    {289, 289, 5048},  {290, 290, 5014},
};

// Indexed directly by the modem's bandwidth code, so the order of entries is the mapping itself.
// For example, code 3 gives 50 and code 8 gives 15.
const int32_t k_bandwidths[] = {6, 15, 25, 50, 75, 100, 0, 10, 15, 20,
                                25, 30, 40, 50, 60, 80, 90, 100, 200, 400};

// Neighbours beyond the table are dropped.
void add_neighbour(vant_network_info *info, uint32_t earfcn, const nas_lte_cell_v01 &c)
{
  // The count is also the write index, so it has to be checked before the post-increment below.
  // That keeps it at most VANT_NETWORK_NEIGHBOUR_MAX across the intra and inter frequency loops
  // together.
  if (info->neighbour_count >= VANT_NETWORK_NEIGHBOUR_MAX)
    return;
  vant_cell_info &n = info->neighbours[info->neighbour_count++];
  n.arfcn = earfcn;
  n.pci = c.pci;
  // Integer division truncates toward zero, so a modem value of -1055 becomes -105.
  n.lte_rsrp = c.rsrp / 10;
  n.lte_rsrq = c.rsrq / 10;
  n.lte_srxlev = c.srxlev;
}

}  // namespace

// Scans the runs in table order and returns the first hit. For example, 82 falls in {80, 88, 1}
// and gives 1 + (82 - 80) = 3, and 277 gives 50257. A value in no run is returned unchanged.
int32_t vant_network_band_code(uint32_t active_band)
{
  for (const band_range &r : k_bands)
    if (active_band >= r.first && active_band <= r.last)
      return r.code + int32_t(active_band - r.first);
  return int32_t(active_band);
}

int32_t vant_network_bandwidth(uint32_t code)
{
  // Codes past the table's end are returned as they are. For example, code 25 gives 25.
  return code < sizeof k_bandwidths / sizeof k_bandwidths[0] ? k_bandwidths[code] : int32_t(code);
}

// Fills the serving cell from whichever blocks the answer carries, in the order UMTS, LTE intra,
// NR. A later valid block overwrites rat_class, act, arfcn, cell_id and pci, so NR wins over LTE
// and LTE over UMTS. Runs after the registration steps, so it overrides their rat_class and act.
void vant_network_cell_step(vant_network_info *info)
{
  auto resp = std::make_unique<nas_get_cell_location_info_resp_msg_v01>();
  int rc = vant_nas_send(QMI_NAS_GET_CELL_LOCATION_INFO_REQ_MSG_V01, nullptr, 0, resp.get(),
                         sizeof *resp, VANT_NAS_TIMEOUT_MS);
  vantQmi_CheckResponse("QMI_NAS_GET_CELL_LOCATION_INFO_REQ_MSG_V01", rc, resp->resp);
  // On a failed request the serving cell and the neighbour list keep whatever they held, including
  // the neighbour count.
  if (rc != QMI_NO_ERR)
    return;
  const nas_get_cell_location_info_resp_msg_v01 &r = *resp;
  vant_cell_info &s = info->serving;
  if (r.umts_info_valid) {
    s.rat_class = 2;
    s.act = 6;
    s.arfcn = r.umts_info.uarfcn;
    s.pci = r.umts_info.psc;
    s.lac = r.umts_info.lac;
    s.cell_id = r.umts_info.cell_id;
    s.umts_rscp = r.umts_info.rscp;
    s.umts_ecio = r.umts_info.ecio;
    s.rx_level = r.umts_ext_info_valid ? r.umts_ext_info.rx_level : 0;
  }
  // Reset only after a successful answer, so neighbours collected by an earlier query never add up
  // with new ones.
  info->neighbour_count = 0;
  if (r.lte_intra_valid) {
    const auto &l = r.lte_intra;
    s.rat_class = 3;
    s.act = 7;
    s.tac = l.tac;
    s.cell_id = l.global_cell_id;
    s.arfcn = r.lte_intra_earfcn_valid ? r.lte_intra_earfcn : 0;
    // Clamped to the array size so that a length claimed by the answer cannot make the loops read
    // past cells.
    uint32_t cells = std::min<uint32_t>(l.cells_len, NAS_LTE_CELL_LIST_MAX_V01);
    if (cells > 0) {
      s.pci = l.cells[0].pci;
      s.lte_rsrp = l.cells[0].rsrp / 10;
      s.lte_rsrq = l.cells[0].rsrq / 10;
      // The first intra-frequency cell is the serving one. Its srxlev is stored both as lte_srxlev
      // and as rx_level, replacing any UMTS rx_level set above.
      s.lte_srxlev = s.rx_level = l.cells[0].srxlev;
    }
    // The remaining intra cells become neighbours on the serving EARFCN. Inter-frequency cells
    // carry their own EARFCN.
    for (uint32_t i = 1; i < cells; i++)
      add_neighbour(info, s.arfcn, l.cells[i]);
  }
  if (r.lte_inter_valid) {
    uint32_t freqs = std::min<uint32_t>(r.lte_inter.freqs_len, NAS_LTE_FREQ_LIST_MAX_V01);
    for (uint32_t f = 0; f < freqs; f++) {
      const auto &fr = r.lte_inter.freqs[f];
      uint32_t cells = std::min<uint32_t>(fr.cells_len, NAS_LTE_CELL_LIST_MAX_V01);
      for (uint32_t i = 0; i < cells; i++)
        add_neighbour(info, fr.earfcn, fr.cells[i]);
    }
  }
  if (r.nr5g_serving_cell_valid) {
    const auto &n = r.nr5g_serving_cell;
    s.rat_class = 4;
    s.act = 11;
    s.arfcn = r.nr5g_arfcn_valid ? r.nr5g_arfcn : 0;
    s.cell_id = n.global_cell_id;
    s.pci = n.pci;
    // All three TAC bytes, the first most significant.
    s.tac = int32_t(uint32_t(n.tac[0]) << 16 | uint32_t(n.tac[1]) << 8 | n.tac[2]);
    s.nr_rsrp = n.rsrp / 10;
    s.nr_rsrq = n.rsrq / 10;
    s.nr_snr = n.snr / 10;
  }
}

void vant_network_band_step(vant_network_info *info)
{
  nas_get_rf_band_info_resp_msg_v01 resp{};
  int rc = vant_nas_send(QMI_NAS_GET_RF_BAND_INFO_REQ_MSG_V01, nullptr, 0, &resp, sizeof resp,
                         VANT_NAS_TIMEOUT_MS);
  vantQmi_CheckResponse("QMI_NAS_GET_CELL_LOCATION_INFO_REQ_MSG_V01", rc, resp.resp);
  if (rc != QMI_NO_ERR)
    return;
  // Only the first entry of each list is read. The band and bandwidth stay untouched when the list
  // is absent or empty.
  if (resp.rf_band_info_ext_valid && resp.rf_band_info_ext_len > 0) {
    info->serving.band = vant_network_band_code(resp.rf_band_info_ext[0].active_band);
    VANT_LOG(VANT_LOG_DEBUG, "current active band is %d \n", int(info->serving.band));
  }
  if (resp.rf_bandwidth_info_valid && resp.rf_bandwidth_info_len > 0) {
    info->serving.bandwidth = vant_network_bandwidth(resp.rf_bandwidth_info[0].bandwidth);
    VANT_LOG(VANT_LOG_DEBUG, "current active bandwith is %d \n", int(info->serving.bandwidth));
  }
}

void vant_network_ca_step(vant_network_info *info)
{
  vant_m2m_ca_info ca{};
  VANT_LOG(VANT_LOG_DEBUG, "begin to get ca info\n");
  nas_basic_resp_msg_v01 resp{};
  // The answer to this request is only logged. The values themselves come from
  // vant_m2m_pal_get_cainfo, so a failure here does not stop the step.
  int rc = vant_nas_send(QMI_NAS_GET_LTE_CPHY_CA_INFO_REQ_MSG_V01, nullptr, 0, &resp, sizeof resp,
                         VANT_NAS_TIMEOUT_MS);
  if (vantQmi_CheckResponse("QMI_NAS_GET_LTE_CPHY_CA_INFO_REQ_MSG_V01", rc, resp.resp) == 0)
    VANT_LOG(VANT_LOG_DEBUG, "LTE CHPY successed\n");
  if (vant_m2m_pal_get_cainfo(&ca) != 0) {
    VANT_LOG(VANT_LOG_ERR, "check respone faild\n");
    return;
  }
  VANT_LOG(VANT_LOG_DEBUG, "get ca info sucess\n");
  // Without a PCC, both present flags stay 0 and the group is left as the caller zeroed it.
  if (!ca.pcc_valid)
    return;
  vant_ca_group &g = info->ca;
  g.pcc_present = 1;
  memcpy(g.pcc, ca.pcc_value, sizeof g.pcc);
  // Value 9 is always the m2m record's own.
  g.pcc9 = ca.pcc_value9;
  g.scc_present = 1;
  // Clamped to the table size, and only that many entries are copied. Entries past scc_count keep
  // their old contents.
  g.scc_count = std::min<uint8_t>(ca.scc_num, VANT_NETWORK_SCC_MAX);
  memcpy(g.scc, ca.scc, g.scc_count * sizeof g.scc[0]);
}

void vant_network_cainfo_build(const vant_network_info *info, char *text, size_t size)
{
  if (!text || size == 0)
    return;
  text[0] = '\0';
  const vant_ca_group &g = info->ca;
  size_t used = 0;
  // used counts the characters actually in text. It is clamped to size - 1 because snprintf
  // returns the untruncated length, and a negative return leaves it unchanged. For example, with
  // size 16 a 30-character PCC line gives used = 15, so the SCC loop never starts.
  auto append = [&](int n) { used = n < 0 ? used : std::min(size - 1, used + size_t(n)); };
  if (g.pcc_present)
    append(snprintf(text, size, "PCC: %d,%d,%d,%d,%d,%d,%d,%d,%d", g.pcc[0], g.pcc[1], g.pcc[2],
                    g.pcc[3], g.pcc[4], g.pcc[5], g.pcc[6], g.pcc[7], g.pcc9));
  if (g.scc_present) {
    for (uint8_t i = 0; i < g.scc_count && i < VANT_NETWORK_SCC_MAX && used < size - 1; i++) {
      const vant_m2m_scc_entry &e = g.scc[i];
      // The value fields are printed in the order 0, 1, 2, 7, 8, 3, 5, 4, 6, not in index order.
      append(snprintf(text + used, size - used, "SCC%d: %d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d\r\n", i,
                      e.b, e.x1, e.value[0], e.value[1], e.value[2], e.value[7], e.value[8],
                      e.value[3], e.value[5], e.value[4], e.value[6], e.x2));
    }
  }
  VANT_LOG(VANT_LOG_DEBUG, "ca str is %s  !\n", text);
}
