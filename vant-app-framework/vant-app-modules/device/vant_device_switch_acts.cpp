// Acts of the notification states, the crash-dump switch, the diag and ADB switches and SYSEN.
// Value checks compare unsigned, so negative values fail them.
#include "vant_act.h"
#include "vant_device_internal.h"
#include "vant_device_pal.h"
#include "vant_device_switch.h"
#include "vant_dm_setting.h"
#include "vant_log.h"

namespace {

// The cast makes negative values huge, so one compare rejects both negatives and values over max.
// above(-1,1) is true; above(1,1) is false.
bool above(int32_t value, uint32_t max)
{
  return static_cast<uint32_t>(value) > max;
}

}  // namespace

// Both elements are required. A missing or out-of-range value gives 3, and nothing is written.
int vant_device_act_set_message_notify_state(vant_act_ctx *ctx)
{
  int32_t at_ready = 0, sim_ready = 0;
  if (vant_get_act_data_ele_int32(ctx->req, E_DEVICE_ATREADY_STATE, &at_ready) != 0 ||
      vant_get_act_data_ele_int32(ctx->req, E_DEVICE_SIMREADY_STATE, &sim_ready) != 0) {
    VANT_LOG(VANT_LOG_ERR, "Get param failed.\n");
    return 3;
  }
  VANT_LOG(VANT_LOG_INFO, "atready_state[%d] simready_state[%d].\n", at_ready, sim_ready);
  if (above(at_ready, 1)) {
    VANT_LOG(VANT_LOG_ERR, "atready_sate is not valid.\n");
    return 3;
  }
  if (above(sim_ready, 1)) {
    VANT_LOG(VANT_LOG_ERR, "simready_state is not valid.\n");
    return 3;
  }
  // Both states together: a crash while they are saved keeps both old or both new.
  const vant_dm_write_item items[] = {
      {DEVICE_DATA_ATREADY_STATE_ID, &at_ready, sizeof at_ready},
      {DEVICE_DATA_SIMREADY_STATE_ID, &sim_ready, sizeof sim_ready}};
  // Per the note further down, a negative rc is the store's refusal; otherwise rc is what the
  // lambda returned.
  int rc = vant_dm_write_setting(&g_device_dm, items, 2, [&] {
    // The SIM service reads the SIM-ready state from the cache alone.
    vant_dm_cache_write(DEVICE_DATA_ATREADY_STATE_ID, &at_ready, sizeof at_ready);
    vant_dm_cache_write(DEVICE_DATA_SIMREADY_STATE_ID, &sim_ready, sizeof sim_ready);
    return 0;
  });
  if (rc != 0) {
    VANT_LOG(VANT_LOG_ERR, "Error, write DEVICE_DATA_ATREADY_STATE_ID and "
                           "DEVICE_DATA_SIMREADY_STATE_ID faild.\n");
    // Any nonzero code becomes -1 here, unlike dumpen and diagen, which pass positive codes
    // through.
    return -1;
  }
  return 0;
}

// Each read must yield bytes. On the first failure, -1 comes back and no answer is built.
int vant_device_act_get_message_notify_state(vant_act_ctx *ctx)
{
  int32_t at_ready = 0, sim_ready = 0;
  if (vant_dm_read(&g_device_dm, DEVICE_DATA_ATREADY_STATE_ID, &at_ready, sizeof at_ready) <= 0)
    return -1;
  VANT_LOG(VANT_LOG_INFO, "at ready state[%d]\n", at_ready);
  if (vant_dm_read(&g_device_dm, DEVICE_DATA_SIMREADY_STATE_ID, &sim_ready, sizeof sim_ready) <= 0)
    return -1;
  VANT_LOG(VANT_LOG_INFO, "sim ready state[%d]\n", sim_ready);
  // Capacity 2; the second element is added only if the first succeeded.
  vant_act_rsp_msg *rsp = vant_device_new_rsp(ctx, 2);
  if (!rsp)
    return 1;
  int rc = vant_add_act_data_ele_int32(rsp, 0, E_DEVICE_ATREADY_STATE, at_ready);
  if (rc == 0)
    rc = vant_add_act_data_ele_int32(rsp, 0, E_DEVICE_SIMREADY_STATE, sim_ready);
  return rc;
}

// 502 when the element is missing; 3 when it is not 0 or 1.
int vant_device_act_set_dumpen(vant_act_ctx *ctx)
{
  int32_t value = 0;
  if (vant_get_act_data_ele_int32(ctx->req, E_DEVICE_DUMP_SWITCH, &value) != 0) {
    VANT_LOG(VANT_LOG_ERR, "Get dumpen switch failed\n");
    return 502;
  }
  if (above(value, 1)) {
    VANT_LOG(VANT_LOG_ERR, "Invalid param.\n");
    return 3;
  }
  int32_t stored = 0;
  // An unreadable item counts as 0, so a request for 0 then returns without writing or calling the
  // adapter.
  if (vant_dm_read(&g_device_dm, DEVICE_DATA_DUMPEN_SWITCH_ID, &stored, sizeof stored) <= 0) {
    VANT_LOG(VANT_LOG_ERR, "Get dumpen switch nv from database failed\n");
    stored = 0;
  }
  // An unchanged value writes nothing and skips the adapter.
  if (stored == value) {
    VANT_LOG(VANT_LOG_INFO, "The current parameter is in effect.\n");
    return 0;
  }
  const vant_dm_write_item items[] = {{DEVICE_DATA_DUMPEN_SWITCH_ID, &value, sizeof value}};
  int rc = vant_dm_write_setting(&g_device_dm, items, 1, [&] {
    int applied = vant_device_pal_set_dumpen(value);
    if (applied != 0)
      VANT_LOG(VANT_LOG_ERR, "vant_device_pal_set_dumpen failed\n");
    return applied;
  });
  // The adapter's codes are positive; the store's refusals negative.
  if (rc < 0) {
    VANT_LOG(VANT_LOG_ERR, "write dumpen switch in database failed\n");
    return -1;
  }
  // 0, or the adapter's positive code passed through.
  return rc;
}

// The answer's own result is ignored, so 0 comes back even when no answer could be built.
int vant_device_act_get_dumpen(vant_act_ctx *ctx)
{
  int32_t value = 0;
  if (vant_dm_read(&g_device_dm, DEVICE_DATA_DUMPEN_SWITCH_ID, &value, sizeof value) <= 0) {
    VANT_LOG(VANT_LOG_ERR, "Get dumpen switch from database failed\n");
    value = 0;
  }
  vant_device_answer_int32(ctx, E_DEVICE_DUMP_SWITCH, value);
  return 0;
}

int vant_device_act_diagen_set(vant_act_ctx *ctx)
{
  int32_t enable = 0;
  if (vant_get_act_data_ele_int32(ctx->req, E_DEVICE_DIAG_SWITCH, &enable) != 0) {
    VANT_LOG(VANT_LOG_ERR, "Get diagen_switch failed\n");
    return 502;
  }
  // Without a type element, the save type currently in force is used.
  int32_t save_type = g_device_diag_save_type;
  if (vant_get_act_data_ele_int32(ctx->req, E_DEVICE_DIAG_TYPE, &save_type) != 0)
    VANT_LOG(VANT_LOG_INFO, "Get diagen_switch_type failed\n");
  if (above(enable, 1) || above(save_type, 1)) {
    VANT_LOG(VANT_LOG_ERR, "Invalid param!\n");
    return 3;
  }
  // The switch word holds the opposite of the enable the command speaks of.
  int32_t value = 1 - enable;
  // Unchanged only when both the word and the save type match; a new type alone still writes.
  if (value == g_device_diag_switch && save_type == g_device_diag_save_type) {
    VANT_LOG(VANT_LOG_INFO, "This parameter is already in effect.\n");
    return 0;
  }
  // Save type 0 puts the value in effect until the next start only: nothing is stored.
  const vant_dm_write_item items[] = {{DEVICE_DATA_DIAG_SWITCH_ID, &value, sizeof value}};
  // With save type 0, the item count is 0.
  int rc = vant_dm_write_setting(&g_device_dm, items, save_type == 1 ? 1 : 0, [&] {
    if (vant_device_pal_set_diagen(value) != 0) {
      VANT_LOG(VANT_LOG_ERR, "vant_device_pal_set_diagen failed\n");
      return 502;
    }
    // The words change only after the adapter succeeds, so a failed adapter call leaves both as
    // they were.
    g_device_diag_switch = value;
    g_device_diag_save_type = save_type;
    return 0;
  });
  if (rc < 0) {
    VANT_LOG(VANT_LOG_ERR, "save diag switch failed\n");
    return -1;
  }
  return rc;
}

int vant_device_act_diagen_get(vant_act_ctx *ctx)
{
  vant_act_rsp_msg *rsp = vant_device_new_rsp(ctx, 1);
  if (!rsp)
    return 1;
  // The inverse of the mapping in diagen_set: word 0 is reported as enable 1. The add's result is
  // ignored.
  vant_add_act_data_ele_int32(rsp, 0, E_DEVICE_DIAG_SWITCH, g_device_diag_switch == 0 ? 1 : 0);
  return 0;
}

// All three elements are required (502). diag and adb must be 0..1 and syscmd 0..2; anything else
// gives 3.
int vant_device_act_disk_set(vant_act_ctx *ctx)
{
  int32_t diag = 0, adb = 0, syscmd = 0;
  if (vant_get_act_data_ele_int32(ctx->req, E_DEVICE_DIAG_SWITCH, &diag) != 0) {
    VANT_LOG(VANT_LOG_ERR, "Get diagen_switch failed\n");
    return 502;
  }
  if (vant_get_act_data_ele_int32(ctx->req, E_DEVICE_ADB_SWITCH, &adb) != 0) {
    VANT_LOG(VANT_LOG_ERR, "Get adb_switch failed\n");
    return 502;
  }
  if (vant_get_act_data_ele_int32(ctx->req, E_DEVICE_SYSCMD_SWITCH, &syscmd) != 0) {
    VANT_LOG(VANT_LOG_ERR, "Get syscmd_switch failed\n");
    return 502;
  }
  if (above(diag, 1) || above(adb, 1) || above(syscmd, 2)) {
    VANT_LOG(VANT_LOG_ERR, "Invalid param!\n");
    return 3;
  }
  // The no-change check comes before the peer check, so any peer resending the current values gets
  // 0.
  if (diag == g_device_diag_switch && adb == g_device_adb_switch &&
      syscmd == g_device_syscmd_switch) {
    VANT_LOG(VANT_LOG_INFO, "This parameter is already in effect.\n");
    return 0;
  }
  // Only peers that vant_device_switch_change_allowed accepts may go on; others get 3.
  if (!vant_device_switch_change_allowed(vant_device_request_peer(ctx))) {
    VANT_LOG(VANT_LOG_ERR, "switch change refused: client is not root\n");
    return 3;
  }
  // The override file goes first: it may store a SYSCMD switch of its own, which this one replaces.
  if (!g_device_syscmden_done)
    vant_device_oem_set_syscmden();
  // One setting: a crash while it is saved must not leave part of it.
  const vant_dm_write_item items[] = {{DEVICE_DATA_DIAG_SWITCH_ID, &diag, sizeof diag},
                                      {DEVICE_DATA_ADB_SWITCH_ID, &adb, sizeof adb},
                                      {DEVICE_DATA_SYSCMD_SWITCH_ID, &syscmd, sizeof syscmd}};
  // The adapter calls go diag first, then ADB. An ADB failure puts diag back, and the words change
  // only when both succeed. SYSCMD has no adapter call, only its word.
  int rc = vant_dm_write_setting(&g_device_dm, items, 3, [&] {
    if (vant_device_pal_set_diagen(diag) != 0) {
      VANT_LOG(VANT_LOG_ERR, "vant_device_pal_set_diagen failed\n");
      return 502;
    }
    if (vant_device_set_adben(adb) != 0) {
      VANT_LOG(VANT_LOG_ERR, "vant_device_set_adben failed\n");
      // The diag port goes back to the value still in force.
      if (diag != g_device_diag_switch && vant_device_pal_set_diagen(g_device_diag_switch) != 0)
        VANT_LOG(VANT_LOG_ERR, "diag switch %d not put back\n", g_device_diag_switch);
      return 502;
    }
    g_device_diag_switch = diag;
    g_device_adb_switch = adb;
    g_device_syscmd_switch = syscmd;
    return 0;
  });
  if (rc < 0) {
    VANT_LOG(VANT_LOG_ERR, "save switches failed\n");
    return -1;
  }
  return rc;
}

// The words are sent as stored; the diag word is not inverted here, unlike in diagen_get.
int vant_device_act_disk_get(vant_act_ctx *ctx)
{
  vant_act_rsp_msg *rsp = vant_device_new_rsp(ctx, 3);
  if (!rsp)
    return 1;
  vant_add_act_data_ele_int32(rsp, 0, E_DEVICE_DIAG_SWITCH, g_device_diag_switch);
  vant_add_act_data_ele_int32(rsp, 0, E_DEVICE_ADB_SWITCH, g_device_adb_switch);
  vant_add_act_data_ele_int32(rsp, 0, E_DEVICE_SYSCMD_SWITCH, g_device_syscmd_switch);
  return 0;
}

// Succeeds without building an answer.
int vant_device_act_stub(vant_act_ctx *ctx)
{
  (void)ctx;
  return 0;
}

int vant_device_act_get_sysen(vant_act_ctx *ctx)
{
  // SYSEN is always reported as 1; the answer's result is ignored.
  vant_device_answer_int32(ctx, E_DEVICE_SYSEN, 1);
  return 0;
}
