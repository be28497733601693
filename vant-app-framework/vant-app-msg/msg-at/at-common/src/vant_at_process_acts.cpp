// The AT module's own acts: echo, verbose and CMEE modes, and the URC filter list, which is the
// only setting that is stored.
#include <cstdlib>
#include <cstring>

#include "vant_act.h"
#include "vant_at_process_internal.h"
#include "vant_dm_setting.h"
#include "vant_log.h"

namespace {

// Returned by the acts for requests they refuse.
constexpr int kInvalid = 3;
constexpr int kPassOn = 302;  // the modem keeps its own copy of the setting: pass the line on

// Stores a changed single-word mode and tells the clients; 1 when it changed.
bool store_mode(std::atomic<uint32_t> &mode, uint32_t value)
{
  // An unchanged value sends nothing; a change reaches every listed client through a fresh open
  // ack.
  if (mode.load() == value)
    return false;
  mode.store(value);
  vant_at_resend_open_ack();
  return true;
}

int find_filter(const vant_at_urc_settings &urc, const char *text)
{
  // Comparing up to 11 bytes, NUL included, makes this an exact match, not a prefix match.
  for (int i = 0; i < urc.filter_count && i < VANT_AT_URC_FILTER_MAX; i++)
    if (strncmp(urc.filters[i], text, VANT_AT_URC_FILTER_LEN + 1) == 0)
      return i;
  return -1;
}

// Changes the filter list as +GTURCMODE=<mode>,"<text>" asks. 0 or kInvalid.
int change_filter(vant_at_urc_settings &urc, uint32_t mode, const char *text)
{
  // Mode 0 adds text to the list and mode 1 removes it; adding a listed text or removing an
  // unlisted one is refused.
  size_t len = strlen(text);
  if (len > VANT_AT_URC_FILTER_LEN) {
    VANT_LOG(VANT_LOG_ERR, "str_urc_msg too long:%s.\n", text);
    return kInvalid;
  }
  if (len == 0) {
    // An empty filter would match every URC of a client that filters by prefix.
    VANT_LOG(VANT_LOG_ERR, "invalid str_urc_msg:%s.\n", text);
    return kInvalid;
  }
  int at = find_filter(urc, text);
  if (at >= 0) {
    if (mode == 0) {
      VANT_LOG(VANT_LOG_ERR, "already registerd str_urc_msg:%s.\n", text);
      return kInvalid;
    }
    // The last filter moves into the freed slot, so order is not kept: removing A from A,B,C
    // leaves C,B.
    int last = urc.filter_count - 1;
    memset(urc.filters[at], 0, sizeof urc.filters[at]);
    if (at != last) {
      memcpy(urc.filters[at], urc.filters[last], sizeof urc.filters[at]);
      memset(urc.filters[last], 0, sizeof urc.filters[last]);
    }
    urc.filter_count--;
    // Emptying the list returns to reporting every URC.
    urc.urc_mode = urc.filter_count == 0 ? 1 : 0;
    return 0;
  }
  if (mode == 1) {
    VANT_LOG(VANT_LOG_ERR, "invalid str_urc_msg:%s.\n", text);
    return kInvalid;
  }
  if (urc.filter_count >= VANT_AT_URC_FILTER_MAX) {
    VANT_LOG(VANT_LOG_ERR, "str_urc_msg reach max count.\n");
    return kInvalid;
  }
  // len is at most 10, so text and NUL fit the 11-byte slot.
  memcpy(urc.filters[urc.filter_count], text, len + 1);
  urc.filter_count++;
  urc.urc_mode = 0;
  return 0;
}

}  // namespace

void vant_at_load_urc_settings(vant_at_state &st)
{
  if (!st.dm_ready)
    return;
  vant_at_urc_settings stored;
  int n = vant_dm_read(&st.dm, VANT_AT_DM_ITEM_URC, &stored, sizeof stored);
  // Only a read of exactly the structure's size is taken.
  if (n != static_cast<int>(sizeof stored))
    return;  // never stored, or not ours: the compiled-in settings stay
  if (stored.urc_mode > 1 || stored.filter_count > VANT_AT_URC_FILTER_MAX) {
    VANT_LOG(VANT_LOG_ERR, "stored urc settings invalid:%u,%u\n", stored.urc_mode,
             static_cast<unsigned>(stored.filter_count));
    return;
  }
  // Each filter is forced to end in NUL even if the stored bytes did not.
  for (auto &f : stored.filters)
    f[VANT_AT_URC_FILTER_LEN] = '\0';
  st.urc = stored;
}

int vant_at_act_get_echo(vant_act_ctx *ctx)
{
  ctx->rsp = vant_build_act_rsp_msg(1, 1);
  vant_add_act_data_ele_int32(ctx->rsp, 0, VANT_AT_ELE_ECHO,
                              static_cast<int32_t>(vant_at_get_echo_mode()));
  return 0;
}

int vant_at_act_set_echo(vant_act_ctx *ctx)
{
  int32_t echo = 0;
  // A negative value becomes large when cast and is refused; only 0 and 1 pass.
  if (vant_get_act_data_ele_int32(ctx->req, VANT_AT_ELE_ECHO, &echo) != 0 ||
      static_cast<uint32_t>(echo) > 1)
    return kInvalid;
  store_mode(vant_at_state_get().echo, static_cast<uint32_t>(echo));
  return 0;
}

int vant_at_act_set_verbose(vant_act_ctx *ctx)
{
  int32_t verbose = 0;
  if (vant_get_act_data_ele_int32(ctx->req, VANT_AT_ELE_VERBOSE, &verbose) == 0 &&
      static_cast<uint32_t>(verbose) <= 1)
    store_mode(vant_at_state_get().verbose, static_cast<uint32_t>(verbose));
  // kPassOn is returned even for an invalid value, so the line always goes on to the modem.
  return kPassOn;
}

int vant_at_act_set_cmee(vant_act_ctx *ctx)
{
  int32_t cmee = 0;
  // CMEE accepts 0 to 2; other values leave the mode unchanged.
  if (vant_get_act_data_ele_int32(ctx->req, VANT_AT_ELE_CMEE, &cmee) == 0 &&
      static_cast<uint32_t>(cmee) <= 2)
    vant_at_state_get().cmee.store(static_cast<uint32_t>(cmee));  // not in the open ack
  return kPassOn;
}

int vant_at_set_urc_mode(vant_act_ctx *ctx)
{
  vant_at_state &st = vant_at_state_get();
  int32_t mode = 0;
  if (vant_get_act_data_ele_int32(ctx->req, VANT_AT_ELE_URC_MODE, &mode) != 0 ||
      static_cast<uint32_t>(mode) > 1) {
    VANT_LOG(VANT_LOG_ERR, "invalid urc_mode:%d.\n", mode);
    return kInvalid;
  }
  // Changes are made on a copy; st.urc and the open-ack resend happen only in the callback given
  // to vant_dm_write_setting.
  vant_at_urc_settings urc = st.urc;
  char *text = vant_dup_unquoted_string(vant_get_act_data_ele_str(ctx->req, VANT_AT_ELE_URC_FILTER));
  if (text) {
    int rc = change_filter(urc, static_cast<uint32_t>(mode), text);
    free(text);
    if (rc != 0)
      return rc;
  } else {
    // Without filter text the mode is set and the filter list is cleared.
    urc = {static_cast<uint32_t>(mode), 0, {}, 0};
  }
  // Without a store the list could not be kept: refused like a store that refuses it.
  const vant_dm_write_item items[] = {{VANT_AT_DM_ITEM_URC, &urc, sizeof urc}};
  int rc = vant_dm_write_setting(st.dm_ready ? &st.dm : nullptr, items, 1, [&] {
    st.urc = urc;
    vant_at_resend_open_ack();
    return 0;
  });
  if (rc != 0)
    VANT_LOG(VANT_LOG_ERR, "dm write param err:%d,%d \r\n", rc, static_cast<int>(sizeof urc));
  return rc;
}

int vant_at_act_get_urc_mode(vant_act_ctx *ctx)
{
  const vant_at_urc_settings &urc = vant_at_state_get().urc;
  int count = urc.filter_count;
  // Mode 1 or an empty list gives one row with the mode; otherwise one row per filter, each with
  // mode 0.
  if (urc.urc_mode == 1 || count == 0) {
    ctx->rsp = vant_build_act_rsp_msg(1, 1);
    vant_add_act_data_ele_int32(ctx->rsp, 0, VANT_AT_ELE_URC_MODE,
                                static_cast<int32_t>(urc.urc_mode));
    return 0;
  }
  ctx->rsp = vant_build_act_rsp_msg(count, 2);
  for (int i = 0; i < count; i++) {
    vant_add_act_data_ele_int32(ctx->rsp, i, VANT_AT_ELE_URC_MODE, 0);
    vant_add_act_data_ele_str(ctx->rsp, i, VANT_AT_ELE_URC_FILTER, urc.filters[i]);
  }
  return 0;
}
