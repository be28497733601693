// Shared inside the misc module: its state and its act handlers.
#pragma once

#include <cstdint>

#include "vant_app_dm.h"
#include "vant_misc_ids.h"

struct vant_act_ctx;
struct vant_act_rsp_msg;

// Network-recovery settings, stored raw as REVOERY_INFO (232 bytes, little-endian).
struct vant_recovery_info {
  uint8_t state;
  char pri_ip[64];
  char sec_ip[64];
  uint8_t pad[3];
  int32_t ping_count;
  int32_t ping_interval;
  uint8_t reserved[92];
};
static_assert(sizeof(vant_recovery_info) == 232, "recovery record");

extern vant_dm_handle g_misc_dm;
extern vant_recovery_info g_recovery_info;

// One answer object of capacity elements kept in the context; none when it cannot be built.
vant_act_rsp_msg *vant_misc_new_rsp(vant_act_ctx *ctx, int32_t capacity);
// A one-element answer: 1 when it cannot be built, else the adder's result.
int vant_misc_answer_int32(vant_act_ctx *ctx, uint32_t id, int32_t value);
int vant_misc_answer_str(vant_act_ctx *ctx, uint32_t id, const char *text);

// Puts the stored NV change report back into the modem's NV.
void vant_app_misc_restore_customer_nv(void);
// Loads REVOERY_INFO, leaving the record zero when nothing is stored.
void vant_misc_recovery_load(void);
// Stops the temperature report thread, if one runs, and waits for it.
void vant_misc_mtsm_stop(void);

int vant_app_misc_get_adc_val(vant_act_ctx *ctx);
int vant_app_misc_get_cbc(vant_act_ctx *ctx);
int vant_app_misc_get_thermal_temp(vant_act_ctx *ctx);
int vant_app_misc_get_mtsm(vant_act_ctx *ctx);
int vant_app_misc_set_gpio(vant_act_ctx *ctx);
int vant_app_misc_test_gpio(vant_act_ctx *ctx);
int vant_app_misc_set_fmode(vant_act_ctx *ctx);
int vant_app_misc_get_fmode(vant_act_ctx *ctx);
int vant_app_misc_set_gtcbwrite(vant_act_ctx *ctx);
int vant_app_misc_get_gtcb(vant_act_ctx *ctx);
int vant_app_misc_excute_gtladc(vant_act_ctx *ctx);
int vant_app_misc_get_gtefuse(vant_act_ctx *ctx);
int vant_app_misc_fw_id_get(vant_act_ctx *ctx);
int vant_app_misc_fw_id_set(vant_act_ctx *ctx);
int vant_app_misc_set_gtset(vant_act_ctx *ctx);
int vant_app_misc_get_gtset(vant_act_ctx *ctx);
int vant_app_misc_set_start_opt(vant_act_ctx *ctx);
int vant_app_misc_get_start_opt(vant_act_ctx *ctx);
int vant_app_misc_set_recovery_info(vant_act_ctx *ctx);
int vant_app_misc_get_recovery_info(vant_act_ctx *ctx);
int vant_app_misc_set_debugconsole(vant_act_ctx *ctx);
int vant_app_misc_get_debugconsole(vant_act_ctx *ctx);
int vant_app_misc_get_chipsn(vant_act_ctx *ctx);

// Start option of the connection-manager daemon, "/vantnv/data/startup_option".
int vant_oem_get_start_option(void);
int vant_oem_set_start_option(int value);
