// Shared inside the NAS adapter: its client and the small state items the indication decoding
// and the requests share.
#pragma once

#include <atomic>
#include <cstdint>

#include "qmi_nas_v01.h"

enum {
  VANT_NAS_TIMEOUT_MS = 3000,
  VANT_NAS_IND_REG_TIMEOUT_MS = 5000,
  VANT_NAS_PLMN_NAME_TIMEOUT_MS = 5000,
};

// One synchronous NAS request; QMI_INTERNAL_ERR (-1) without a client.
int vant_nas_send(unsigned msg_id, const void *req, unsigned req_len, void *resp,
                  unsigned resp_len, unsigned timeout_ms);

// State shared by the QMI thread and the network module's thread; each item is written whole.
struct vant_network_pal_state {
  std::atomic<uint8_t> last_ps_code{0};      // 0, 1 or 5 from the last serving-system indication
  std::atomic<uint8_t> attach_requested{0};  // set once an attach or detach went through
  std::atomic<uint8_t> ps_attach_cache{0};
  std::atomic<uint8_t> ps_reject_cause{0};
  std::atomic<uint8_t> reject_domain{0};
  std::atomic<uint8_t> cs_reject_cause{0};
  std::atomic<uint32_t> nsa_status{0};
  std::atomic<uint32_t> selection_mode{0};   // last one applied by a settings set
  std::atomic<int32_t> band_pref{0};         // last one applied by a settings set
  std::atomic<int32_t> last_rat{0};
};
extern vant_network_pal_state g_nas_state;

// Steps of the network information query.
struct vant_network_info;
void vant_network_reg_steps(vant_network_info *info);
void vant_network_signal_step(vant_network_info *info);
void vant_network_cell_step(vant_network_info *info);
void vant_network_band_step(vant_network_info *info);
void vant_network_ca_step(vant_network_info *info);
