// Shared inside the network module: its state and its act handlers.
#pragma once

#include <atomic>
#include <cstdint>

#include "vant_app_dm.h"
#include "vant_cmn_sem.h"
#include "vant_network_ids.h"
#include "vant_network_pal.h"

struct vant_act_ctx;
struct vant_act_data;
struct vant_act_rsp_msg;
struct ind_data;

// The ping target when mode 0 names none: a public IPv4 address, changeable as a setting.
#define VANT_NETWORK_PING_DEFAULT_TARGET "8.8.8.8"

enum { NETWORK_REG_KINDS = 4, NETWORK_SUBS = 2, NETWORK_WAIT_SECONDS = 30 };

// Module state. Everything but the atomics and the semaphores is touched on the module's thread
// only; the adapter's callback thread posts the semaphores and writes the last PS value.
struct vant_network_module_state {
  uint32_t urc_mode[NETWORK_REG_KINDS][NETWORK_SUBS];  // +CREG, +CGREG, +CEREG, +C5GREG
  int32_t prev_ps_state = -1;
  int32_t prev_cs_state = -1;
  uint32_t prev_cs_cell = 0;
  uint32_t prev_ps_cell = 0;
  std::atomic<int32_t> last_ps_value{0};
  vant_cmn_sem reg_sem;
  vant_cmn_sem scan_sem;
  int32_t async_scan = 0;
  int32_t deregistered = 0;
  vant_dm_handle dm;
  vant_network_info stored;  // the last record of the network-information act
};
extern vant_network_module_state g_network;

// Builds the act's response, one object of capacity elements, kept in the context.
vant_act_rsp_msg *vant_network_new_rsp(vant_act_ctx *ctx, int32_t count, int32_t capacity);
// Zeroes the record, raises the registration, PS and CS flags (and the serving-cell and signal
// flags when asked) and queries it.
void vant_network_query(vant_network_info &info, bool serving, bool signal);
// Waits on a semaphore up to the module's 30 seconds. 0 taken, otherwise timed out or failed.
int vant_network_wait(vant_cmn_sem *sem);

// Applies one band code to the record's GSM/WCDMA, LTE or NR mask; other codes change nothing.
void vant_netwokr_set_band_mask(vant_network_settings *s, int32_t code);
// Takes the lock parameters of a settings request into the record. 0, or 3 when refused.
int vant_network_lock_config_progress(const vant_act_data *req, vant_network_settings *s);

// Indication handlers.
int vant_network_init_handle(ind_data *ind);
int vant_app_network_msg_handle(ind_data *ind);
void vant_network_registration_urcs(void);
void vant_network_scan_urc(const ind_data *ind);
// Callbacks on the adapters' threads.
int vant_network_msg_process(uint32_t event, void *data, int32_t len, int32_t user);
int vant_network_m2m_msg_process(uint32_t event, void *data, int32_t len, int32_t user);

// Acts, by slot.
int vant_network_register(vant_act_ctx *ctx);
int vant_network_get_sig(vant_act_ctx *ctx);
int vant_network_set_nrcfg_info(vant_act_ctx *ctx);
int vant_network_get_nrcfg_info(vant_act_ctx *ctx);
int vant_network_get_network_info(vant_act_ctx *ctx);
int vant_network_get_network_regitst_state(vant_act_ctx *ctx);
int vant_network_scan_network(vant_act_ctx *ctx);
int vant_network_get_scan_network_result(vant_act_ctx *ctx);
int vant_network_get_scan_network_result_count(vant_act_ctx *ctx);
int vant_network_get_network_settings(vant_act_ctx *ctx);
int vant_network_set_network_settings(vant_act_ctx *ctx);
int vant_network_set_network_state_report_mode(vant_act_ctx *ctx);
int vant_network_get_unsolicited_mode(vant_act_ctx *ctx);
int vant_network_async_scan_network(vant_act_ctx *ctx);
int vant_network_get_network_info_list(vant_act_ctx *ctx);
int vant_network_get_basic_msg(vant_act_ctx *ctx);
int vant_network_ping(vant_act_ctx *ctx);
int vant_network_test(vant_act_ctx *ctx);
int vant_network_set_ue_mode(vant_act_ctx *ctx);
int vant_network_get_ue_mode(vant_act_ctx *ctx);
int vant_network_set_attach_state(vant_act_ctx *ctx);
int vant_network_get_attach_state(vant_act_ctx *ctx);
int vant_network_get_cell_info(vant_act_ctx *ctx);
int vant_network_set_format_mode(vant_act_ctx *ctx);
int vant_network_set_mode_state(vant_act_ctx *ctx);
int vant_network_get_emm_cause(vant_act_ctx *ctx);
