// Shared inside the device module: its state and its act handlers.
#pragma once

#include <atomic>
#include <cstdint>

#include "vant_app_dm.h"
#include "vant_device_data.h"
#include "vant_device_ids.h"

struct vant_act_ctx;
struct vant_act_rsp_msg;

// The module's data-manager handle, a copy of the one made by vant_device_log_config_init.
extern vant_dm_handle g_device_dm;
// Value of the language table in force; 0 ("ch") at every start.
extern int32_t g_device_language;
// Type of the latest +CGSN/+GSN request; written on the module thread, read by the AT builders.
extern std::atomic<int32_t> g_device_last_sn_type;

// Builds the act's response, one object of capacity elements, and keeps it in the context.
// None when it cannot be built.
vant_act_rsp_msg *vant_device_new_rsp(vant_act_ctx *ctx, int32_t capacity);
// Answers one string / one int32 element: 1 when the response cannot be built, else the adder's
// result.
int vant_device_answer_str(vant_act_ctx *ctx, uint32_t id, const char *text);
int vant_device_answer_int32(vant_act_ctx *ctx, uint32_t id, int32_t value);

// Helpers of the identity acts.
// Refreshes the cached factory serial number from the modem and copies it into buf (size bytes,
// always terminated). 0; 3 without buffer; -1 when the modem query fails.
int vant_device_get_fsn(char *buf, int size);
// Refreshes the cached IMEI and SVN (the IMEI of the selected SIM slot) and copies them out.
// 0; 3 without record.
int vant_device_get_ser_num(vant_device_ser_num *out);
// Passes a factory number on to the adapter. Its result; 3 without text.
int vant_device_set_factory_num(int type, const char *info);
// "05" for "5", "0" for "", any other SVN unchanged; out holds 4 bytes.
void vant_device_pad_svn(const char *svn, char out[4]);

// Act handlers, by act-table row.
int vant_device_get_imei(vant_act_ctx *ctx);
int vant_device_get_swverion(vant_act_ctx *ctx);
int vant_device_get_model_name(vant_act_ctx *ctx);
int vant_device_get_hwverion(vant_act_ctx *ctx);
int vant_device_get_sn(vant_act_ctx *ctx);
int vant_device_get_dev_info(vant_act_ctx *ctx);
int vant_device_act_set_language(vant_act_ctx *ctx);
int vant_device_act_get_language(vant_act_ctx *ctx);
int vant_device_act_set_log_lvl(vant_act_ctx *ctx);
int vant_device_act_get_log_lvl(vant_act_ctx *ctx);
int vant_device_act_set_log_type(vant_act_ctx *ctx);
int vant_device_act_get_log_type(vant_act_ctx *ctx);
int vant_device_act_manufacturer(vant_act_ctx *ctx);
int vant_device_act_ati(vant_act_ctx *ctx);
int vant_device_act_check_sd(vant_act_ctx *ctx);
int vant_device_act_set_gtdlmode(vant_act_ctx *ctx);
int vant_device_act_set_sn_val(vant_act_ctx *ctx);
int vant_device_act_get_sap_ver(vant_act_ctx *ctx);
int vant_device_act_gtpkgver_set(vant_act_ctx *ctx);
int vant_device_act_get_msisdn(vant_act_ctx *ctx);
int vant_device_act_get_custpackver(vant_act_ctx *ctx);
int vant_device_act_get_cfgelemver(vant_act_ctx *ctx);
int vant_device_act_get_devpackver(vant_act_ctx *ctx);
int vant_device_act_set_devpackver_version(vant_act_ctx *ctx);
int vant_device_act_test_devpackver(vant_act_ctx *ctx);
int vant_device_act_get_default_model(vant_act_ctx *ctx);
int vant_device_act_get_default_model_variant(vant_act_ctx *ctx);
