// RAT order, band masks and selection mode: the two settings acts and the conversions from the
// AT-level values into the settings record.
#include <cstring>

#include "vant_act.h"
#include "vant_dm_setting.h"
#include "vant_log.h"
#include "vant_network_internal.h"

namespace {

// Marks an absent element. Stored into the unsigned settings fields, it becomes `UINT32_MAX`.
constexpr int32_t kUnset = -1;
constexpr uint32_t kBandPrefMax = 50512;
// Reported as the only band when the modem returns an empty band list.
constexpr int32_t kEmptyBandList = 999;
// These are the bit counts of the LTE and NR band masks, with bands numbered from 1.
constexpr uint32_t kLteBands = 256, kNrBands = 1024;

// One AT value of the adaptation table: module values under the two forms (-1 refused), and the
// acquisition order it implies.
struct rat_adapt_row {
  // The AT-level RAT value that the request carries.
  int32_t at;
  // The module value under adapt form 1 and form 2; -1 refuses that AT value under that form.
  int32_t form1, form2;
  // The values copied into `rat_order_valid`, `primary_rat` and `secondary_rat`.
  uint8_t order, primary, secondary;
};
// Example: AT 10 under either form gives module RAT 0 with order 1, primary 6 and secondary 3. AT
// 1 is refused under form 1, and AT 3 under form 2.
const rat_adapt_row k_rat_adapt[] = {
    {1, -1, 1, 0, 0, 0}, {2, 1, 2, 0, 0, 0},  {3, 2, -1, 0, 0, 0}, {4, 4, 4, 1, 3, 2},  {10, 0, 0, 1, 6, 3},
    {14, 3, 3, 0, 0, 0}, {16, 6, 6, 1, 6, 2}, {17, 5, 5, 1, 6, 3}, {20, 7, 7, 1, 6, 3},
};

// A primary without a secondary gets the other of UMTS (2) and LTE (3); LTE after anything else.
uint8_t default_secondary(int32_t primary)
{
  // Example: primary 3 gives secondary 2; primary 2 or 6 gives 3.
  return primary == 3 ? 2 : 3;
}

void set_bit(uint32_t *mask, uint32_t band)
{
  // Band 1 is word 0, bit 0. Example: band 33 is word 1, bit 0.
  mask[(band - 1) / 32] |= 1u << ((band - 1) % 32);
}

// Maps the request's RAT value into s (rat_pref, order, primary, secondary). 0 or 3.
int rat_mode_adapt(const vant_act_data *req, uint32_t form, int32_t rat, vant_network_settings &s)
{
  // Form 0 keeps the raw value. Forms 1 and 2 translate it through `k_rat_adapt`, and explicit
  // primary/secondary elements override the row's order.
  VANT_LOG(VANT_LOG_DEBUG, "raw prefer rat is %d  adapt mode is %d", rat, int(form));
  if (form == 0) {
    VANT_LOG(VANT_LOG_DEBUG, "don't need to addapt  ");
  } else {
    s.rat_order_valid = 1;
    const rat_adapt_row *row = nullptr;
    for (const auto &r : k_rat_adapt)
      if (r.at == rat)
        row = &r;
    // The result is -1 when no row matches, or when the row refuses this form.
    int32_t value = !row ? -1 : form == 1 ? row->form1 : row->form2;
    if (value < 0) {
      VANT_LOG(VANT_LOG_ERR, "param invalid  faild!");
      VANT_LOG(VANT_LOG_ERR, "rat adapt faild  faild!");
      return 3;
    }
    rat = value;
    s.rat_order_valid = row->order;
    s.primary_rat = row->primary;
    s.secondary_rat = row->secondary;
    int32_t primary = kUnset, secondary = kUnset;
    if (vant_get_act_data_ele_int32(req, E_NW_SECONDARY_RAT, &secondary) != 0)
      VANT_LOG(VANT_LOG_DEBUG, "get secondry prefer rat  faild!");
    if (vant_get_act_data_ele_int32(req, E_NW_PRIMARY_RAT, &primary) != 0) {
      VANT_LOG(VANT_LOG_DEBUG, "get primary prefer rat  faild!");
    } else {
      VANT_LOG(VANT_LOG_DEBUG, "rat1 is %d rat2 is %d  faild!", primary, secondary);
      // A primary equal to the secondary is refused. Example: primary 3 with no secondary yields
      // primary 3 and secondary 2 via `default_secondary`.
      if (primary == secondary || primary == kUnset) {
        VANT_LOG(VANT_LOG_ERR, "rat adapt faild  faild!");
        return 3;
      }
      if (secondary == kUnset)
        secondary = default_secondary(primary);
      s.primary_rat = uint8_t(primary);
      s.secondary_rat = uint8_t(secondary);
    }
    VANT_LOG(VANT_LOG_DEBUG, "raw prefer rat is %d ", rat);
  }
  // The check is unsigned, so a negative raw value under form 0 is refused along with anything
  // above 7.
  if (uint32_t(rat) > 7) {
    VANT_LOG(VANT_LOG_ERR, "param invalid  faild! %d ", rat);
    return 3;
  }
  VANT_LOG(VANT_LOG_DEBUG, "rat mode is %d  !", rat);
  s.rat_pref = uint32_t(rat);
  s.rat_valid = 1;
  return 0;
}

}  // namespace

// Codes 1 to 99 are GSM/WCDMA, 101–199 and 1001–4999 are LTE, and 501–599 and 5001–5999 are NR.
// Example: 1003 sets LTE band 3, word 0 bit 2; 5078 sets NR band 78, word 2 bit 13.
void vant_netwokr_set_band_mask(vant_network_settings *s, int32_t code)
{
  // Any code up to 99 other than 0, negatives included, marks the GSM/WCDMA mask valid. Only codes
  // 1–6, 8 and 19 set a bit.
  if (code != 0 && code <= 99) {
    s->gw_mask_valid = 1;
    if ((code >= 1 && code <= 6) || code == 8 || code == 19)
      s->gw_band_flags |= 1u << (code - 1);
  } else if ((code >= 101 && code <= 199) || (code >= 1001 && code <= 4999)) {
    s->lte_mask_valid = 1;
    uint32_t band = uint32_t(code <= 199 ? code - 100 : code - 1000);
    VANT_LOG(VANT_LOG_DEBUG, "lte real band  is %u !", band);
    // The valid flag is already set, so an out-of-range LTE band such as 3999 (from 4999) leaves
    // the mask valid with no bit for it.
    if (band > kLteBands)
      return;  // beyond the mask: ignored
    set_bit(s->lte_band_mask, band);
    VANT_LOG(VANT_LOG_DEBUG, "lte real band set is %u %u !", (band - 1) / 32,
             s->lte_band_mask[(band - 1) / 32]);
  } else if ((code >= 501 && code <= 599) || (code >= 5001 && code <= 5999)) {
    s->nr_mask_valid = 1;
    uint32_t band = uint32_t(code <= 599 ? code - 500 : code - 5000);
    VANT_LOG(VANT_LOG_DEBUG, "nr real band %u is  !", band);
    if (band <= kNrBands)
      set_bit(s->nr_band_mask, band);
  }
}

// Parses and range-checks every element, then checks the SIM, then the lock parameters, and only
// then stores and applies. Returns 3 for a bad request, -1 when the SIM is not ready, and
// otherwise 0 or 3 from the write.
int vant_network_set_network_settings(vant_act_ctx *ctx)
{
  VANT_LOG(VANT_LOG_INFO, "ENTER vant_network_set_setting_inof!");
  const vant_act_data *req = ctx ? ctx->req : nullptr;
  vant_network_settings s{};
  int32_t rat = kUnset, selection = kUnset, band_pref = kUnset, form = 0;

  if (vant_get_act_data_ele_int32(req, E_NW_RAT_ADAPT, &form) != 0) {
    VANT_LOG(VANT_LOG_DEBUG, "get prefer adapt mode faild!");
    form = 0;
  } else if (uint32_t(form) > 2) {
    VANT_LOG(VANT_LOG_ERR, "param invalid  faild!");
    return 3;
  }
  if (vant_get_act_data_ele_int32(req, E_NW_RAT_PREF, &rat) != 0) {
    VANT_LOG(VANT_LOG_DEBUG, "get prefer rat  faild!");
    rat = kUnset;
  } else if (rat_mode_adapt(req, uint32_t(form), rat, s) != 0) {
    return 3;
  } else {
    // `rat` now holds the adapted module value, which is what gets stored below.
    rat = int32_t(s.rat_pref);
  }
  if (vant_get_act_data_ele_int32(req, E_NW_SEL_MODE, &selection) != 0) {
    VANT_LOG(VANT_LOG_DEBUG, "get selection_mode faild!");
    selection = kUnset;
  } else if (uint32_t(selection) > 1) {
    VANT_LOG(VANT_LOG_ERR, "param invalid  faild!");
    return 3;
  } else {
    s.reg_valid = 1;
  }
  if (vant_get_act_data_ele_int32(req, E_NW_BAND_PREF, &band_pref) != 0) {
    VANT_LOG(VANT_LOG_DEBUG, "get prefer band  faild!");
    band_pref = kUnset;
  } else if (uint32_t(band_pref) > kBandPrefMax) {
    VANT_LOG(VANT_LOG_ERR, "param invalid  faild!");
    return 3;
  } else {
    s.band_valid = 1;
  }
  const vant_data_int32_array *list = vant_get_act_data_ele_int32_array(req, E_NW_BAND_LIST);
  if (!list) {
    VANT_LOG(VANT_LOG_DEBUG, "band list NULL");
  } else {
    // A band list alone also marks the bands valid, even without a band preference.
    s.band_valid = 1;
    VANT_LOG(VANT_LOG_DEBUG, "get band list count %d!", list->count);
    for (int32_t i = 0; i < list->count; i++) {
      VANT_LOG(VANT_LOG_DEBUG, "band %d is %d !", i, list->values[i]);
      vant_netwokr_set_band_mask(&s, list->values[i]);
    }
  }
  // Absent values stay -1 here. `rat_pref` and `selection_mode` then become `UINT32_MAX`.
  s.band_pref = band_pref;
  s.rat_pref = uint32_t(rat);
  s.selection_mode = uint32_t(selection);
  // A band list replaces the GSM/WCDMA and LTE preferences together.
  if (band_pref != 0)
    s.gw_mask_valid = s.lte_mask_valid = s.nr_mask_valid = 1;
  // The preference also goes through the mask mapping. Example: 1003, which lies within 0–50512,
  // sets LTE band 3. 0 matches no branch; an absent -1 marks the GSM/WCDMA mask valid.
  vant_netwokr_set_band_mask(&s, band_pref);

  // The SIM check comes after parsing, so a malformed request answers 3 even when the SIM is not
  // ready.
  int32_t card = 0;
  if (vant_dm_cache_read(VANT_SIM_CARD_STATE_ITEM_ID, &card, sizeof card) <= 0 ||
      card != VANT_SIM_CARD_READY) {
    VANT_LOG(VANT_LOG_ERR, "Error, usim state is not ready!");
    return -1;
  }
  // The lock and PLMN settings are written into the same record that the modem receives.
  if (vant_network_lock_config_progress(req, &s) != 0) {
    VANT_LOG(VANT_LOG_ERR, "lock config param invalid  faild!");
    return 3;
  }
  // Only a request with a RAT value stores one; the rest lives in the modem.
  const vant_dm_write_item items[] = {{NETWORK_DATA_RAT_PREF_ID, &rat, sizeof rat}};
  // The stored RAT item is written only when `rat_valid` is set. The lambda pushes the record to
  // the active subscription's modem and returns 3 if that fails. Only a negative result is logged
  // as a data-manager failure, but any nonzero result answers 3.
  int rc = vant_dm_write_setting(&g_network.dm, items, s.rat_valid ? 1 : 0, [&s] {
    if (vant_network_pal_set_network_setting(vant_network_pal_get_active_sub(), &s) != 0) {
      VANT_LOG(VANT_LOG_ERR, "set nw setting faild!");
      return 3;
    }
    return 0;
  });
  if (rc < 0)
    VANT_LOG(VANT_LOG_ERR, "dm write faild!");
  return rc == 0 ? 0 : 3;
}

// Answers 15 elements: selection, RAT, bands, PLMN lock and cell lock. The modem's settings are
// merged with the stored RAT and the detach state.
int vant_network_get_network_settings(vant_act_ctx *ctx)
{
  VANT_LOG(VANT_LOG_INFO, "NETWORK vant_network_get_setting_inof!");
  vant_network_settings s{};
  // Each lock field starts at `UINT32_MAX`, so a field the adapter leaves alone reaches the
  // response as -1.
  s.cell_lock_enable = s.lock_rat = s.lock_type = s.lock_arfcn = s.lock_pci = s.lock_scs =
      s.lock_nr_band = s.lock_param_count = UINT32_MAX;
  s.reg_valid = s.band_valid = s.rat_valid = 1;
  vant_act_rsp_msg *rsp = vant_network_new_rsp(ctx, 1, 15);
  if (!rsp)
    return 1;
  VANT_LOG(VANT_LOG_DEBUG, "begin to get param");
  int32_t flag = 0;
  // The two query flags from the request become the record's lock valid flags before the adapter
  // is called.
  if (vant_get_act_data_ele_int32(ctx->req, E_NW_PLMN_LOCK_QUERY, &flag) == 0)
    s.plmn_lock_valid = uint8_t(flag);
  else
    VANT_LOG(VANT_LOG_DEBUG, "get plmn_lock_info_valid faild!");
  if (vant_get_act_data_ele_int32(ctx->req, E_NW_CELL_LOCK_QUERY, &flag) == 0)
    s.cell_lock_valid = uint8_t(flag);
  else
    VANT_LOG(VANT_LOG_DEBUG, "get cell_lock_info_valid faild!");
  vant_network_pal_get_network_setting(vant_network_pal_get_active_sub(), &s);
  int32_t stored = 0;
  if (vant_dm_read(&g_network.dm, NETWORK_DATA_RAT_PREF_ID, &stored, sizeof stored) > 0) {
    // The stored RAT is used only when the modem reports 0.
    if (s.rat_pref == 0)
      s.rat_pref = uint32_t(stored);
  } else {
    VANT_LOG(VANT_LOG_DEBUG, "read pref rat fail");
  }
  // A detach made by `vant_network_set_mode_state` mode 2 is reported as selection mode 2.
  if (g_network.deregistered == 1)
    s.selection_mode = 2;
  VANT_LOG(VANT_LOG_DEBUG, "get rat mode is %d ", int(s.rat_pref));

  const int32_t empty = kEmptyBandList;
  // An empty list is reported as the single value 999.
  const int32_t *bands = s.band_count ? s.band_list : &empty;
  int32_t band_count = s.band_count ? s.band_count : 1;
  vant_add_act_data_ele_int32(rsp, 0, E_NW_SEL_MODE, int32_t(s.selection_mode));
  vant_add_act_data_ele_int32(rsp, 0, E_NW_RAT_PREF, int32_t(s.rat_pref));
  vant_add_act_data_ele_int32(rsp, 0, E_NW_BAND_PREF, s.band_pref_echo);
  vant_add_act_data_ele_int32(rsp, 0, E_NW_PRIMARY_RAT, s.primary_rat);
  vant_add_act_data_ele_int32(rsp, 0, E_NW_SECONDARY_RAT, s.secondary_rat);
  vant_add_act_data_ele_int32_array(rsp, 0, E_NW_BAND_LIST, bands, band_count);
  vant_add_act_data_ele_int32(rsp, 0, E_NW_PLMN_LOCK_ENABLE, s.plmn_lock_enable);
  vant_add_act_data_ele_str(rsp, 0, E_NW_PLMN_LOCK, s.plmn_lock);
  // Only the low bytes of the enable and the lock type are reported, as only they were
  // range-checked on set.
  vant_add_act_data_ele_int32(rsp, 0, E_NW_CELL_LOCK_ENABLE, int32_t(s.cell_lock_enable & 0xFF));
  vant_add_act_data_ele_int32(rsp, 0, E_NW_LOCK_RAT, int32_t(s.lock_rat));
  vant_add_act_data_ele_int32(rsp, 0, E_NW_LOCK_TYPE, int32_t(s.lock_type & 0xFF));
  vant_add_act_data_ele_int32(rsp, 0, E_NW_FREQ, int32_t(s.lock_arfcn));
  vant_add_act_data_ele_int32(rsp, 0, E_NW_SCAN_VALUE_3, int32_t(s.lock_pci));
  vant_add_act_data_ele_int32(rsp, 0, E_NW_LOCK_SCS, int32_t(s.lock_scs));
  // Only this last addition's result decides the return value.
  int rc = vant_add_act_data_ele_int32(rsp, 0, E_NW_BAND, int32_t(s.lock_nr_band));
  if (rc != 0)
    VANT_LOG(VANT_LOG_ERR, "add nw setting result faild!");
  return rc;
}
