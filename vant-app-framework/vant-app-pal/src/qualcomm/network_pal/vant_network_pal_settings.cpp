// Network settings to and from the modem's system-selection preference (the lock groups through
// the lock items), and the packet-domain attach and detach.
#include <cstring>

#include "vant_device_pal.h"
#include "vant_log.h"
#include "vant_network_pal.h"
#include "vant_network_pal_internal.h"
#include "vant_qmi_common.h"

namespace {

// Unknown rat_pref values give 0. A get maps 124 (0x7C) back to 0, 16 (0x10) to 2 and 24 (0x18) to
// 4.
uint16_t rat_mask(uint32_t rat_pref)
{
  switch (rat_pref) {
  case 0:
    return 0x7C;
  case 1:
    return 0x28;
  case 2:
    return 0x10;
  case 4:
    return 0x18;
  default:
    return 0;
  }
}

// Only 2 and 3 have a radio interface; any other value becomes 0 in the acquisition order.
uint32_t radio_if_of(uint8_t rat)
{
  return rat == 2 ? NAS_RADIO_IF_UMTS_V01 : rat == 3 ? NAS_RADIO_IF_LTE_V01 : 0;
}

// GSM/WCDMA band flag bit (code - 1) and the band-preference bit it stands for.
const struct {
  int32_t code;
  unsigned bit;
} k_gw_bits[] = {{1, 22}, {2, 23}, {3, 24}, {4, 25}, {5, 26}, {6, 27}, {8, 49}, {19, 59}};

// LTE band-preference bits reported by a get, in order, with their band codes.
const struct {
  // bit is a position across the four 64-bit words of the LTE extended preference: bit 65 is word
  // 1, bit 1, reported as code 166.
  unsigned bit;
  int32_t code;
} k_lte_codes[] = {{1, 102},   {3, 104},   {4, 105},  {6, 107},  {11, 1012}, {12, 1013},
                   {13, 1014}, {24, 125},  {25, 126}, {28, 129}, {29, 130},  {40, 141},
                   {42, 143},  {45, 146},  {47, 148}, {65, 166}, {70, 171}};

// Action 1 attaches and 2 detaches. Only a transport success with a success result updates the
// cache, which then holds 1 after an attach and 0 after a detach. An error result comes back as
// its error code, or −1 when that code is 0.
int attach_action(uint32_t action)
{
  nas_initiate_attach_req_msg_v01 req{};
  req.ps_attach_action_valid = 1;
  req.ps_attach_action = action;
  nas_basic_resp_msg_v01 resp{};
  int rc = vant_nas_send(QMI_NAS_INITIATE_ATTACH_REQ_MSG_V01, &req, sizeof req, &resp, sizeof resp,
                         VANT_NAS_TIMEOUT_MS);
  // A refusal in the answer is a failure too: the cache must not claim a state the modem declined.
  if (rc == QMI_NO_ERR && resp.resp.result != QMI_RESULT_SUCCESS_V01)
    rc = resp.resp.error != 0 ? int(resp.resp.error) : -1;
  if (rc != QMI_NO_ERR) {
    VANT_LOG(VANT_LOG_ERR, "attach or detach failed! qmi_err:%d\n", rc);
    return rc;
  }
  g_nas_state.ps_attach_cache = action == 1 ? 1 : 0;
  g_nas_state.attach_requested = 1;
  return 0;
}

// Every caller treats a nonzero return from vantQmi_CheckResponse as a refusal.
int send_preference(const nas_set_system_selection_preference_req_msg_v01 &req)
{
  nas_basic_resp_msg_v01 resp{};
  int rc = vant_nas_send(QMI_NAS_SET_SYSTEM_SELECTION_PREFERENCE_REQ_MSG_V01, &req, sizeof req,
                         &resp, sizeof resp, VANT_NAS_TIMEOUT_MS);
  return vantQmi_CheckResponse("QMI_NAS_SET_SYSTEM_SELECTION_PREFERENCE_REQ_MSG_V01", rc, resp.resp);
}

// Into *out: the modem's present values of the groups that sent carries. 0; -1 when unread.
int earlier_preference(const nas_system_selection_body_v01 &sent, nas_system_selection_body_v01 *out)
{
  // A group is copied only when both the request and the modem's answer carry it, so sending *out
  // back changes only what the request changed. A group the modem did not report stays invalid,
  // and the put-back leaves it alone.
  nas_get_system_selection_preference_resp_msg_v01 resp{};
  int rc = vant_nas_send(QMI_NAS_GET_SYSTEM_SELECTION_PREFERENCE_REQ_MSG_V01, nullptr, 0, &resp,
                         sizeof resp, VANT_NAS_TIMEOUT_MS);
  if (vantQmi_CheckResponse("QMI_NAS_GET_SYSTEM_SELECTION_PREFERENCE_REQ_MSG_V01", rc, resp.resp) != 0)
    return -1;
  const nas_system_selection_body_v01 &now = resp.pref;
  *out = {};
  if (sent.mode_pref_valid && now.mode_pref_valid) {
    out->mode_pref_valid = 1;
    out->mode_pref = now.mode_pref;
  }
  if (sent.acq_order_valid && now.acq_order_valid) {
    out->acq_order_valid = 1;
    out->acq_order_len = now.acq_order_len;
    memcpy(out->acq_order, now.acq_order, sizeof out->acq_order);
  }
  if (sent.net_sel_pref_valid && now.net_sel_pref_valid) {
    out->net_sel_pref_valid = 1;
    out->net_sel_pref = now.net_sel_pref;
  }
  if (sent.band_pref_valid && now.band_pref_valid) {
    out->band_pref_valid = 1;
    out->band_pref = now.band_pref;
  }
  if (sent.lte_band_pref_ext_valid && now.lte_band_pref_ext_valid) {
    out->lte_band_pref_ext_valid = 1;
    memcpy(out->lte_band_pref_ext, now.lte_band_pref_ext, sizeof out->lte_band_pref_ext);
  }
  return 0;
}

}  // namespace

// left becomes the high 32 bits and right the low: left 1, right 2 gives 0x0000000100000002.
void vant_network_pal_band_mask_build(uint64_t *dest, uint32_t left, uint32_t right)
{
  *dest = uint64_t(left) << 32 | right;
  VANT_LOG(VANT_LOG_DEBUG, "letf is %u,right is %u ", left, right);
  VANT_LOG(VANT_LOG_DEBUG, "dest is %llu ", static_cast<unsigned long long>(*dest));
}

// One request carries every selection group the settings mark valid, and the NR group is refused
// before anything is sent. The lock groups are written through vant_network_pal_set_locks after
// the preference.
int vant_network_pal_set_network_setting(int32_t, const vant_network_settings *s)
{
  if (!s)
    return -1;
  VANT_LOG(VANT_LOG_INFO, "enter vant_network_pal_set_network_setting");
  nas_set_system_selection_preference_req_msg_v01 req{};
  nas_system_selection_body_v01 &p = req.pref;
  if (s->rat_valid) {
    p.mode_pref_valid = 1;
    p.mode_pref = rat_mask(s->rat_pref);
    if (s->rat_order_valid) {
      // The order is sent only together with a RAT preference and always lists two entries.
      p.acq_order_valid = 1;
      p.acq_order_len = 2;
      p.acq_order[0] = radio_if_of(s->primary_rat);
      p.acq_order[1] = radio_if_of(s->secondary_rat);
    }
  }
  if (s->nr_cfg_valid) {
    VANT_LOG(VANT_LOG_ERR, "nr info valid,R12 don't support 5G");
    return -1;
  }
  if (s->reg_valid) {
    VANT_LOG(VANT_LOG_DEBUG, "regist info valid");
    p.net_sel_pref_valid = 1;
    p.net_sel_pref.net_sel_pref = s->selection_mode;
  }
  if (s->band_valid) {
    VANT_LOG(VANT_LOG_DEBUG, "band info valid");
    if (s->band_pref != 0) {
      if (s->gw_mask_valid) {
        p.band_pref_valid = 1;
        for (const auto &b : k_gw_bits)
          if (s->gw_band_flags & (1u << (b.code - 1)))
            p.band_pref |= 1ull << b.bit;
      }
      if (s->lte_mask_valid) {
        p.lte_band_pref_ext_valid = 1;
        for (int w = 0; w < 4; w++)
          vant_network_pal_band_mask_build(&p.lte_band_pref_ext[w], s->lte_band_mask[2 * w + 1],
                                           s->lte_band_mask[2 * w]);
      }
    } else {
      VANT_LOG(VANT_LOG_DEBUG, "auto band");
      vant_band_capabilities caps{};
      vant_device_pal_get_band_capabilities(&caps);
      // A band_pref of 0 takes every band the device reports. The capabilities are read as five
      // 64-bit words: the first for the GSM/WCDMA preference and the next four for the LTE words.
      const uint64_t *words = reinterpret_cast<const uint64_t *>(&caps);
      p.band_pref_valid = 1;
      p.lte_band_pref_ext_valid = 1;
      p.band_pref = words[0];
      for (int w = 0; w < 4; w++)
        p.lte_band_pref_ext[w] = words[w + 1];
    }
  }
  // Without a selection group, only the lock groups are written and no preference request goes
  // out.
  bool select = s->rat_valid || s->reg_valid || s->band_valid;
  if (!select)
    return vant_network_pal_set_locks(s) == 0 ? 0 : -1;
  // A lock item can still fail after the modem took the preference: keep what to put back.
  nas_set_system_selection_preference_req_msg_v01 earlier{};
  bool locks = s->cell_lock_valid || s->plmn_lock_valid;
  // The present preference is read only when lock groups will be written, since only then can a
  // later failure need a put-back. If it cannot be read, nothing is sent.
  if (locks && earlier_preference(req.pref, &earlier.pref) != 0)
    return -1;
  // A refused preference returns before the cached selection mode and band preference change.
  if (send_preference(req) != 0)
    return -1;
  uint32_t earlier_selection = g_nas_state.selection_mode;
  int32_t earlier_band = g_nas_state.band_pref;
  // Remembered only once the modem took them.
  if (s->reg_valid)
    g_nas_state.selection_mode = s->selection_mode;
  if (s->band_valid)
    g_nas_state.band_pref = s->band_pref;
  // With no lock group valid this returns 0 at once. If a lock group fails, the earlier preference
  // is sent back and the caches restored. A failed put-back is only logged, and −1 is returned
  // either way.
  if (vant_network_pal_set_locks(s) == 0)
    return 0;
  if (send_preference(earlier) != 0)
    VANT_LOG(VANT_LOG_CRIT, "earlier system selection not put back\n");
  g_nas_state.selection_mode = earlier_selection;
  g_nas_state.band_pref = earlier_band;
  return -1;
}

// The lock fields are filled first, so they are set even when the preference request then fails
// and −1 is returned.
int vant_network_pal_get_network_setting(int32_t, vant_network_settings *s)
{
  if (!s)
    return -1;
  vant_network_pal_get_locks(s);
  nas_get_system_selection_preference_resp_msg_v01 resp{};
  int rc = vant_nas_send(QMI_NAS_GET_SYSTEM_SELECTION_PREFERENCE_REQ_MSG_V01, nullptr, 0, &resp,
                         sizeof resp, VANT_NAS_TIMEOUT_MS);
  if (vantQmi_CheckResponse("QMI_NAS_GET_SYSTEM_SELECTION_PREFERENCE_REQ_MSG_V01", rc, resp.resp) != 0)
    return -1;
  const nas_system_selection_body_v01 &p = resp.pref;
  // decoded stays −1 when the modem reports no mode preference. A value outside the four known
  // ones leaves rat_pref as the caller set it, and decoded takes that value.
  int32_t decoded = -1;
  if (s->rat_valid) {
    if (p.mode_pref_valid) {
      switch (p.mode_pref) {
      case 8:
        s->rat_pref = 1;
        break;
      case 16:
        s->rat_pref = 2;
        break;
      case 24:
        s->rat_pref = 4;
        break;
      case 124:
        s->rat_pref = 0;
        break;
      default:
        break;
      }
      decoded = int32_t(s->rat_pref);
    }
    // The acquisition order is read back only when rat_pref is not 1, 2 or 3. An entry other than
    // UMTS or LTE leaves its field as it was.
    if (p.acq_order_valid && s->rat_pref != 1 && s->rat_pref != 2 && s->rat_pref != 3) {
      auto code = [](uint32_t r, uint8_t &out) {
        if (r == NAS_RADIO_IF_UMTS_V01)
          out = 2;
        else if (r == NAS_RADIO_IF_LTE_V01)
          out = 3;
      };
      if (p.acq_order_len > 0)
        code(p.acq_order[0], s->primary_rat);
      if (p.acq_order_len > 1)
        code(p.acq_order[1], s->secondary_rat);
    }
  }
  if (s->nr_cfg_valid)
    s->nr_state = s->nr_mode = 0;
  if (s->reg_valid && p.net_sel_pref_valid)
    s->selection_mode = p.net_sel_pref.net_sel_pref;
  if (s->band_valid) {
    // band_pref_echo starts as the last band preference a set applied, and is replaced by the
    // single listed band when exactly one is listed. With rat_valid unset, decoded is −1 and no
    // band is listed.
    s->band_pref_echo = g_nas_state.band_pref.load();
    uint8_t n = 0;
    // UMTS with LTE (4) lists the bands of both.
    if (p.band_pref_valid && (decoded == 0 || decoded == 1 || decoded == 4))
      for (const auto &b : k_gw_bits)
        if (p.band_pref & (1ull << b.bit))
          s->band_list[n++] = b.code;
    // LTE bits are listed when decoded is 0, 2 or 4: bit 3 set adds code 104.
    if (p.lte_band_pref_ext_valid && (decoded == 0 || decoded == 2 || decoded == 4))
      for (const auto &b : k_lte_codes)
        if (p.lte_band_pref_ext[b.bit / 64] & (1ull << (b.bit % 64)))
          s->band_list[n++] = b.code;
    s->band_count = n;
    if (n == 1)
      s->band_pref_echo = s->band_list[0];
  }
  return 0;
}

int vant_network_pal_attach(int32_t)
{
  return attach_action(1);
}

int vant_network_pal_dettach(void)
{
  return attach_action(2);
}

// The answer comes from the cache the attach and detach requests keep, without asking the modem;
// only a cached 1 reads as attached.
int vant_network_pal_get_attach_state(uint8_t *attached)
{
  if (!attached)
    return -1;
  *attached = g_nas_state.ps_attach_cache.load() == 1 ? 1 : 0;
  VANT_LOG(VANT_LOG_DEBUG, "ps state :%d\n", int(*attached));
  return 0;
}
