// Power, reset and factory acts of the device module, the factory-reset flag they share with the
// module's indication handler, and the customer information file.
#pragma once

#include <cstddef>

struct vant_act_ctx;

// One decimal number as text: 0 normal; 1 a factory restore was ordered and the module is
// restarting; 2 this is the first start after the restore.
#define VANT_FACTORY_FLAG_FILE "/data/restore_factory_setting_flag"
// Three tokens "SW_VER:<..>", "HW_VER:<..>", "WEBUI_VER:<..>".
#define VANT_CUSTOM_INFO_FILE "/data/custom_info"

enum {
  VANT_CUSTOM_INFO_VALUE_SIZE = 32,  // 31 characters of a token
  VANT_DEVICE_FOTA_MODULE_ID = 16,   // source of the firmware-delta indication
  E_VANT_FOTA_IND_SET_DELTA = 1,
};

struct vant_device_custom_info {
  char sw[VANT_CUSTOM_INFO_VALUE_SIZE];
  char hw[VANT_CUSTOM_INFO_VALUE_SIZE];
  char webui[VANT_CUSTOM_INFO_VALUE_SIZE];
};

// The three values of the customer information text: each of the first three whitespace-separated
// tokens (at most 31 characters kept) without its key prefix and its last character; a token too
// short for that gives an empty value.
void vant_device_parse_custom_info(const char *text, vant_device_custom_info *out);

// What the self-init writes back into the flag file: 1 becomes 2, 2 becomes 0, others stay.
int vant_device_next_factory_flag(int flag);

// Acts.
int vant_device_act_reboot(vant_act_ctx *ctx);
int vant_device_act_restore_factory(vant_act_ctx *ctx);
int vant_device_act_power_off(vant_act_ctx *ctx);
int vant_device_act_get_custom_info(vant_act_ctx *ctx);
int vant_device_act_get_factorey_reset_state(vant_act_ctx *ctx);
int vant_device_act_set_delta(vant_act_ctx *ctx);
int vant_device_act_set_cfun(vant_act_ctx *ctx);
