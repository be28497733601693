// The lock parameters of a settings request, checked in full before anything is written.
#include <cstring>

#include "vant_act.h"
#include "vant_log.h"
#include "vant_network_internal.h"

namespace {

// Logs why and refuses.
int refuse(const char *why)
{
  // Every refusal in this file goes through here, so 3 is the error code that both `cell_params`
  // and `vant_network_lock_config_progress` pass up unchanged.
  VANT_LOG(VANT_LOG_ERR, "%s", why);
  return 3;
}

// One required element, within max (unsigned); logs absent or wrong otherwise.
bool need(const vant_act_data *req, uint32_t id, uint32_t max, uint32_t &out, const char *absent,
          const char *wrong)
{
  // Reads the element as signed, but checks and stores it as unsigned. A negative value therefore
  // becomes a huge number and fails any `max` below `UINT32_MAX`.
  int32_t v = 0;
  if (vant_get_act_data_ele_int32(req, id, &v) != 0) {
    VANT_LOG(VANT_LOG_ERR, "%s", absent);
    return false;
  }
  // Example: -1 becomes 4294967295, which is above 2, so the rat check refuses it. With `max`
  // equal to `UINT32_MAX` every value passes, and the `wrong` text is never logged.
  if (uint32_t(v) > max) {
    VANT_LOG(VANT_LOG_ERR, "%s", wrong);
    return false;
  }
  out = uint32_t(v);
  return true;
}

// Checks the cell-lock elements against the lock kind and fills `lock_rat`, `lock_type`,
// `lock_arfcn` and, by kind, `lock_pci`, `lock_scs` and `lock_nr_band` in `s`. Returns 0, or 3 on
// the first bad or missing element.
int cell_params(const vant_act_data *req, vant_network_settings *s)
{
  // `n` is the request's total element count, taken by the caller only when a cell-lock enable was
  // present. It is compared whole against the counts below.
  uint32_t n = s->lock_param_count;
  if (n == 2)
    return refuse("The para num is wrong");
  VANT_LOG(VANT_LOG_DEBUG, "The number of para is larger than 1");
  // The rat must be 0 to 2. The switch below treats 2 as WCDMA, 0 as 4G and everything else that
  // passed (1) as 5G.
  if (!need(req, E_NW_LOCK_RAT, 2, s->lock_rat, "get second parameter:rat faild!",
            "The value of 2nd para_rat is wrong"))
    return 3;
  int32_t type = 0;
  if (vant_get_act_data_ele_int32(req, E_NW_LOCK_TYPE, &type) != 0)
    return refuse("Getting the third parameter:type failed");
  // Only the low byte decides the lock kind, but the whole value is stored. Example: 0x101 is a
  // frequency lock and is kept as 0x101 in `lock_type`.
  if ((type & 0xFF) > 1)
    return refuse("The value of 3rd para_cell_lock_type is wrong");
  s->lock_type = uint32_t(type);
  bool freq = (type & 0xFF) == 1;
  const char *count_error = nullptr;
  uint32_t want = 0;
  // Required counts: WCDMA frequency lock 4; 4G frequency lock 4 and PCI lock 5; 5G frequency lock
  // 6 and PCI lock 7. Any other count is refused with the matching text.
  switch (s->lock_rat) {
  case 2:
    // A WCDMA cell cannot be locked by PCI.
    if (!freq)
      return refuse("wcdma lock: only the frequency can be locked");
    want = 4, count_error = "wcdma freq lock: the num of para should be 4";
    break;
  case 0:
    want = freq ? 4 : 5;
    count_error = freq ? "4G freq lock: the num of para should be 4" : "4G PCI lock: the num of para should be 5";
    break;
  default:
    want = freq ? 6 : 7;
    count_error = freq ? "5G freq lock: the num of para should be 6" : "5G PCI lock: the num of para should be 7";
    break;
  }
  if (n != want)
    return refuse(count_error);
  // The arfcn is required for every kind, but any value is accepted because the limit is
  // `UINT32_MAX`.
  if (!need(req, E_NW_FREQ, UINT32_MAX, s->lock_arfcn, "Getting the 4th parameter:arfcn failed", ""))
    return 3;
  // A 4G PCI lock additionally needs a PCI of 0 to 503.
  if (s->lock_rat == 0 && !freq) {
    VANT_LOG(VANT_LOG_DEBUG, "The number of para is larger than 4");
    if (!need(req, E_NW_LOCK_PCI, 503, s->lock_pci, "Getting the 5th parameter:pci failed", "5th para is illegal"))
      return 3;
  }
  // WCDMA and 4G locks are complete at this point; only 5G (rat 1) reads further elements.
  if (s->lock_rat != 1)
    return 0;
  // A 5G PCI lock takes a PCI of 0 to 1007, twice the 4G range.
  if (!freq &&
      !need(req, E_NW_LOCK_PCI, 1007, s->lock_pci, "Getting the 5th parameter:pci failed", "5th para is illegal"))
    return 3;
  if (freq)
    VANT_LOG(VANT_LOG_DEBUG, "5G lock earfcn");
  // Both 5G lock kinds need an scs of 0 or 1.
  if (!need(req, E_NW_LOCK_SCS, 1, s->lock_scs, "Getting the 6th parameter:scs failed", "6th para is illegal"))
    return 3;
  if (!freq) {
    int32_t code = 0;
    if (vant_get_act_data_ele_int32(req, E_NW_BAND, &code) != 0)
      return refuse("Getting the 7th parameter:band failed");
    // The band code is stored as the index that `vant_nr_band_index` returns for it. Any code it
    // does not map is refused.
    if (vant_nr_band_index(code, &s->lock_nr_band) != 0)
      return refuse("band not match");
  }
  return 0;
}

}  // namespace

// Both enables are optional; an absent one leaves its valid flag as the caller set it. The
// cell-lock parameters are checked before the PLMN, and the PLMN is copied last. Returns 0 or 3.
int vant_network_lock_config_progress(const vant_act_data *req, vant_network_settings *s)
{
  int32_t enable = 0;
  if (vant_get_act_data_ele_int32(req, E_NW_CELL_LOCK_ENABLE, &enable) != 0) {
    VANT_LOG(VANT_LOG_DEBUG, "get cell_lock_en faild!");
  } else if ((enable & 0xFF) > 1) {
    return refuse("cell_lock_en error!");
  } else {
    s->cell_lock_enable = uint32_t(enable);
    // The element count is taken only here, so without a cell-lock enable `cell_params` never
    // runs.
    s->lock_param_count = uint32_t(vant_get_act_data_ele_num(req));
    VANT_LOG(VANT_LOG_DEBUG, "get pra_count %u !", s->lock_param_count);
    s->cell_lock_valid = 1;
    VANT_LOG(VANT_LOG_DEBUG, "get cell_lock_mode %d !", enable);
  }
  int32_t plmn_enable = 0;
  if (vant_get_act_data_ele_int32(req, E_NW_PLMN_LOCK_ENABLE, &plmn_enable) != 0) {
    VANT_LOG(VANT_LOG_DEBUG, "get plmn_lock_en  faild!");
  } else {
    s->plmn_lock_valid = 1;
    // No range check is applied; the value is truncated to 8 bits, and only a nonzero result asks
    // for a PLMN below.
    s->plmn_lock_enable = uint8_t(plmn_enable);
    VANT_LOG(VANT_LOG_DEBUG, "get plmn_lock_en %d !", plmn_enable);
  }
  // With fewer than two elements only the enable itself is applied, and no lock parameters are
  // read.
  if (s->cell_lock_valid && s->lock_param_count >= 2 && cell_params(req, s) != 0)
    return 3;
  if (s->plmn_lock_valid && s->plmn_lock_enable != 0) {
    const char *plmn = vant_get_act_data_ele_str(req, E_NW_PLMN_LOCK);
    if (!plmn)
      return refuse("get lock plmn  faild!");
    size_t n = strlen(plmn);
    // An empty string passes this digit test but fails the length check that follows.
    if (strspn(plmn, "0123456789") != n)
      return refuse("not numberic input ,error");
    // MCC and MNC: five or six digits, nothing shorter or longer.
    if (n != 5 && n != 6)
      return refuse("lock plmn must have 5 or 6 digits");
    VANT_LOG(VANT_LOG_DEBUG, "get lock plmn  %s!", plmn);
    // Only the digits are copied, with no terminator. In `vant_network_set_network_settings` the
    // record is value-initialized, so the bytes after them are zero.
    memcpy(s->plmn_lock, plmn, n);
  }
  return 0;
}
