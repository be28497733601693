// Inside of the SIM service: the module's record and state, its indication handlers, the state
// bookkeeping of the usim thread and its acts.
#pragma once

#include <atomic>
#include <cstdint>

#include "vant_act.h"
#include "vant_ind.h"
#include "vant_usim_ids.h"
#include "vant_usim_pal.h"

// The module's one record (allocated in early init; none when that failed).
extern vant_usim_data *usim_data;
// SIM state code the URCs were last decided for; -1 at start. Usim thread only.
extern int32_t old_usim_app_state;
// 1 while the low-power mode was set because no SIM was present. The start-up check and the
// usim thread both write it.
extern std::atomic<uint8_t> sim_absent_lpm_flag;

#define VANT_USIM_URC_RECORD "/tmp/vant_sim_urc_record"
enum {
  VANT_USIM_URC_RECORD_MAX = 64 * 1024,  // emptied before the next line once this big
  VANT_USIM_SIM_DATA_SIZE = 212,         // payload of indication (5, 4)
};

// Indication listeners (usim thread).
int vant_usim_init_handle(ind_data *ind);
int vant_usim_msg_handle(ind_data *ind);
int vant_usim_slot_change_handle(ind_data *ind);
// The adapter's event callback (QMI library thread): events 1 to 3 become indications (5, n).
int vant_usim_msg_process(uint32_t event, void *data, int32_t len, int32_t user);

// State bookkeeping.
void vant_usim_simcard_data_query(void);
// Payload of indication (5, 4) from the record.
void vant_usim_build_sim_data(const vant_usim_data &data, uint8_t (&out)[VANT_USIM_SIM_DATA_SIZE]);
int vant_usim_app_state_change_urc(int32_t new_state);
// Appends one line (the text cut to 49 characters) to the URC record. 0; -1.
int vant_write_string2file(const char *text);

// Acts.
int vant_usim_act_get_usim_status(vant_act_ctx *ctx);
int vant_usim_act_test(vant_act_ctx *ctx);
int vant_usim_act_get_iccid(vant_act_ctx *ctx);
int vant_usim_act_get_imsi(vant_act_ctx *ctx);
int vant_usim_act_get_msisdn(vant_act_ctx *ctx);
int vant_usim_act_get_card_status(vant_act_ctx *ctx);
int vant_usim_act_get_ccid(vant_act_ctx *ctx);
int vant_usim_act_get_sim_type(vant_act_ctx *ctx);
int vant_usim_act_common_error(vant_act_ctx *ctx);
// PIN acts.
int vant_usim_act_unlock_pin(vant_act_ctx *ctx);
int vant_usim_act_unlock_puk(vant_act_ctx *ctx);
int vant_usim_act_modify_pin(vant_act_ctx *ctx);
int vant_usim_act_change_pin_status(vant_act_ctx *ctx);
int vant_usim_act_get_pinlock_status(vant_act_ctx *ctx);
int vant_usim_act_get_pinlock_info(vant_act_ctx *ctx);
// NV and EFS items, and the factory identity.
int vant_usim_act_nvrw_set(vant_act_ctx *ctx);
int vant_usim_act_efsrw_set(vant_act_ctx *ctx);
int vant_usim_act_gtftidauth_set(vant_act_ctx *ctx);
int vant_usim_act_gtsn_get(vant_act_ctx *ctx);
int vant_usim_act_gtsn_set(vant_act_ctx *ctx);
// Hex text (even length, either case) as length/2 bytes into out; checked whole before anything
// is written. 0; -1 for no text, an odd length or a non-hex character.
int vant_hex_string_to_string(const char *hex, uint8_t *out);
// Logical channels and APDUs.
int vant_usim_act_open_logical_channel(vant_act_ctx *ctx);
int vant_usim_act_close_logical_channel(vant_act_ctx *ctx);
int vant_usim_act_apdu_data_send(vant_act_ctx *ctx);
int32_t vant_usim_at_data_recv_cb(void *user, int32_t code, uint8_t *data, int32_t len);
