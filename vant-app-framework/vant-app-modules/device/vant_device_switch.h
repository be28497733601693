// Debug and access switches: crash dump, diag port, ADB lock, the SYSCMD switch that governs
// +SYSCMD, and the AT-ready and SIM-ready notification states. Each is a DEVICE item; the module
// keeps the diag, ADB and SYSCMD values in the words below.
#pragma once

#include <cstdint>

struct vant_act_ctx;

// Switch words, loaded by the self-init from DIAG_SWITCH, ADB_SWITCH and SYSCMD_SWITCH and
// changed by the acts; device module thread only (the diag thread reads its word once at start).
extern int32_t g_device_diag_switch;
extern int32_t g_device_adb_switch;
extern int32_t g_device_syscmd_switch;
// 1 after a +GTDIAGEN= that saved its value, 0 at start and after one that did not.
extern int32_t g_device_diag_save_type;
// Set once vant_device_oem_set_syscmden has run in this process.
extern bool g_device_syscmden_done;

// Applies the override file "/data/enable_syscmd.cfg" once per process: a number there becomes the
// SYSCMD switch (saved) and the file then holds "55", which means no override. 0; the file
// read's code (4, 6) when it cannot be read.
int vant_device_oem_set_syscmden(void);
// Thread body: writes the diag switch value *arg to the diag FIFO. Returns arg.
void *vant_device_set_diagen_thread(void *arg);

// Acts.
int vant_device_act_get_message_notify_state(vant_act_ctx *ctx);
int vant_device_act_set_message_notify_state(vant_act_ctx *ctx);
int vant_device_act_set_dumpen(vant_act_ctx *ctx);
int vant_device_act_get_dumpen(vant_act_ctx *ctx);
int vant_device_act_set_syscmd(vant_act_ctx *ctx);
int vant_device_act_get_syscmd(vant_act_ctx *ctx);
int vant_device_act_stub(vant_act_ctx *ctx);
int vant_device_act_get_sysen(vant_act_ctx *ctx);
int vant_device_act_disk_set(vant_act_ctx *ctx);
int vant_device_act_disk_get(vant_act_ctx *ctx);
int vant_device_act_diagen_set(vant_act_ctx *ctx);
int vant_device_act_diagen_get(vant_act_ctx *ctx);
