// Shared inside the I/O configuration module: the pin tables, the module state and the acts.
#pragma once

#include <cstdint>

#include "vant_app_dm.h"
#include "vant_ioconfig_ids.h"

struct vant_act_ctx;

#define IOCONFIG_PIN_COUNT 8
#define IOCONFIG_GROUP_COUNT 5

// One pin record as stored in PIN_CFG: 12 bytes, little-endian on the target.
struct vant_ioconfig_pin_cfg {
  uint16_t pin;
  uint16_t reserved;
  int32_t func;
  uint8_t channel;
  uint8_t state;  // 0 free (GPIO), 1 assigned to a group
  uint16_t reserved2;
};
static_assert(sizeof(vant_ioconfig_pin_cfg) == 12, "pin record");

struct vant_ioconfig_func_name {
  int32_t id;
  const char *name;
};

struct vant_ioconfig_pin_cap {
  int32_t pin;
  int32_t count;
  struct {
    int32_t func;
    int32_t channel;
  } caps[5];
};

struct vant_ioconfig_group {
  int32_t func;
  int32_t instance;
  int32_t pin_count;
  int32_t pins[8];
  const char *name;
};

extern const vant_ioconfig_func_name vant_ioconfig_func_names[10];
extern const vant_ioconfig_pin_cap vant_ioconfig_pin_caps[IOCONFIG_PIN_COUNT];
extern const vant_ioconfig_group vant_ioconfig_groups[IOCONFIG_GROUP_COUNT];
extern const vant_ioconfig_pin_cfg vant_ioconfig_builtin_pin_cfg[IOCONFIG_PIN_COUNT];

extern vant_ioconfig_pin_cfg g_ioconfig_pin_cfg[IOCONFIG_PIN_COUNT];
extern uint32_t g_ioconfig_group_mask;
extern vant_dm_handle g_ioconfig_dm;

// Function id of a name (case-insensitive), 0 when unknown; the name of an id, none when unknown.
int32_t vant_ioconfig_func_id(const char *name);
const char *vant_ioconfig_func_name_of(int32_t id);

int vant_ioconfig_act_set_ioconfig(vant_act_ctx *ctx);
int vant_ioconfig_act_get_ioconfig(vant_act_ctx *ctx);
int vant_ioconfig_act_clear_ioconfig(vant_act_ctx *ctx);
int vant_ioconfig_act_get_pin_info(vant_act_ctx *ctx);
int vant_ioconfig_act_get_func_info(vant_act_ctx *ctx);
int vant_ioconfig_act_get_all_pincfg(vant_act_ctx *ctx);
int vant_ioconfig_act_set_all_info(vant_act_ctx *ctx);

// The group mask from a JSON file (an array of objects with "status"): 0, or -1 when the file is
// not a regular file of at most 64 KiB holding such an array.
int vant_ioconfig_mask_from_file(const char *path, uint32_t *mask);
