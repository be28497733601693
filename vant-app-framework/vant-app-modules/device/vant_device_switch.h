// Debug and access switches: crash dump, diag port, ADB lock, the SYSCMD switch that governs
// +SYSCMD, and the AT-ready and SIM-ready notification states. Each is a DEVICE item; the module
// keeps the diag, ADB and SYSCMD values in the words below.
#pragma once

#include <sys/types.h>

#include <cstdint>

struct vant_act_ctx;

// Who sent the request an act runs for: the daemon itself, a socket client (with its user id) or
// a client that has gone since.
enum vant_device_peer_kind { VANT_DEVICE_PEER_INTERNAL, VANT_DEVICE_PEER_CLIENT, VANT_DEVICE_PEER_GONE };
struct vant_device_peer {
  vant_device_peer_kind kind;
  uid_t uid;
};
vant_device_peer vant_device_request_peer(const vant_act_ctx *ctx);
// The SYSCMD switch as it applies to peer: the stored one for root and the daemon itself; only the
// allow-list for anyone else (a member of the socket's group must not get a root shell).
int32_t vant_device_syscmd_switch_for(int32_t sw, vant_device_peer peer);
// 1 when peer may change the switches (+DISK): root and the daemon itself.
int vant_device_switch_change_allowed(vant_device_peer peer);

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
// SYSCMD switch (saved) and the file then holds "55", which means no override. When the store
// refuses the switch, the switch and the file stay as they are, for the next start. 0; the file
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
