// Power, positioning mode, configuration, aiding data and reset.
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "vant_act.h"
#include "vant_dm_setting.h"
#include "vant_gnss_internal.h"
#include "vant_gnss_nmea.h"
#include "vant_gnss_pal.h"
#include "vant_gnss_rsp.h"
#include "vant_log.h"
#include "vant_m2m_pal.h"

namespace {

// These values also index vant_gnss_cfg_val. Slot 1 (XTRA) is never written here and is answered
// as 255.
enum { CFG_SUPL_VERSION = 0, CFG_XTRA = 1, CFG_SATELLITE_SWITCH = 2, CFG_SUPL_CERT_CONTROL = 3 };

// Indexed by satellite switch 0..15 through vant_gnss_switch_to_mask. No entry is zero, so a zero
// result always means the type was out of range.
const uint32_t k_switch_masks[16] = {0x03, 0x11, 0x29, 0x41, 0x39, 0x13, 0x51, 0x2B,
                                     0x69, 0x43, 0x3B, 0x53, 0x79, 0x6B, 0x7B, 0x01};

int delete_all_aiding_data()
{
  // The last delete type is recorded as 0 only after the engine accepts the delete.
  if (vant_gnss_pal_deleteAidingData(0) != 0)
    return -1;
  gnss_last_delete_type = 0;
  return 0;
}

// Engine changes made so far, each with the step that puts it back.
class engine_undo {
 public:
  void add(std::function<void()> step) { steps_.push_back(std::move(step)); }
  // Puts back every change, latest first. -1.
  int put_back()
  {
    // Steps run latest first, so each change is put back before the changes made earlier.
    for (auto it = steps_.rbegin(); it != steps_.rend(); ++it)
      (*it)();
    // Cleared so that a second put_back runs nothing.
    steps_.clear();
    // Always -1, so that a failing step can return this call's result directly.
    return -1;
  }

 private:
  std::vector<std::function<void()>> steps_;
};

// The engine part of +GTGPSCLN=1 (all) or =2 (AGPS), then the record. A failed step puts back
// the engine settings changed before it; the record changes only once nothing can fail.
int reset_engine_and_record(int32_t type)
{
  engine_undo undo;
  // Only the full reset forces SUPL version 1. The old version is restored on failure only if it
  // could be read.
  if (type == 1) {
    uint32_t version = 0;
    bool known = vant_gnss_pal_GetSuplVersion(&version) == 0;
    if (vant_gnss_pal_SetSuplVersion(1) != 0)
      return -1;
    if (known)
      undo.add([version] { vant_gnss_pal_SetSuplVersion(version); });
  }
  uint32_t security = 0;
  bool known = vant_gnss_pal_GetSuplCertificateState(&security) == 0;
  if (vant_gnss_pal_ControlSuplCertificate(0) != 0) {
    VANT_LOG(VANT_LOG_ERR, "Set CONFIG_SUPL_CERT_CONTORL error.\n");
    return undo.put_back();
  }
  if (known)
    undo.add([security] { vant_gnss_pal_ControlSuplCertificate(security); });
  char host[256] = {};
  int port = -1;
  // A server counts only when the read succeeded with a non-empty host and a port other than -1.
  // Otherwise nothing is restored.
  bool had_server = vant_gnss_pal_GetAgpsServerAndPort(host, &port) == 0 && host[0] && port != -1;
  if (vant_gnss_pal_SetAgpsServerAndPort(g_gnss_default_config.agps_host,
                                         VANT_GNSS_DEFAULT_SUPL_PORT) != 0) {
    VANT_LOG(VANT_LOG_ERR, "Set supl server information error.\n");
    return undo.put_back();
  }
  if (had_server)
    undo.add([&host, port] { vant_gnss_pal_SetAgpsServerAndPort(host, port); });
  // Last: deleted aiding data cannot be put back.
  if (type == 1 && vant_gnss_pal_deleteAidingData(0) != 0)
    return undo.put_back();

  // Runs only after every engine step succeeded. A full reset copies the whole default record and
  // its satellite mask.
  if (type == 1) {
    g_gnss_config = g_gnss_default_config;
    g_satellite_mask.store(g_gnss_config.satellite_mask);
    // Slots: SUPL version 1, unused, switch 14, certificate control 0. These match the engine
    // steps above and the NMEA type stored by reset_to_defaults.
    const int32_t defaults[4] = {1, 0, 14, 0};
    memcpy(vant_gnss_cfg_val, defaults, sizeof defaults);
    gnss_last_delete_type = 0;
    return 0;
  }
  // The AGPS-only reset keeps the satellite mask and the SUPL version slot.
  g_gnss_config.operation_mode = g_gnss_default_config.operation_mode;
  memcpy(g_gnss_config.agps_host, g_gnss_default_config.agps_host, sizeof g_gnss_config.agps_host);
  g_gnss_config.agps_port = g_gnss_default_config.agps_port;
  g_gnss_config.supl_cert_ctrl = g_gnss_default_config.supl_cert_ctrl;
  vant_gnss_cfg_val[3] = 0;
  return 0;
}

// +GTGPSCLN=1 or =2: the defaults stored first, then the engine stopped and reset, then the
// record. On a failure everything is as it was, the engine running again if it ran.
int reset_to_defaults(int32_t type)
{
  // Built from the default host and port 7276. snprintf cuts it at 64 characters.
  char server[VANT_GNSS_SERVER_TEXT_MAX + 1];
  snprintf(server, sizeof server, "%s:%d", g_gnss_default_config.agps_host,
           VANT_GNSS_DEFAULT_SUPL_PORT);
  const int32_t nmea_type = 14;
  std::vector<vant_dm_write_item> items;
  // The NMEA type 14 is stored only for the full reset; type 2 stores only the server.
  if (type == 1)
    items.push_back({GNSS_DATA_NMEA_OUTPUT_TYPE_ID, &nmea_type, sizeof nmea_type});
  items.push_back({GNSS_DATA_AGPS_ADDR_AND_PORT_ID, server, int32_t(strlen(server))});
  // Read before the stop, because the stop clears the status.
  const bool was_on = gnss_onoff_status.load() == 1;
  bool stopped = false;
  // The items are written first, then the lambda stops the engine and resets it. If the lambda
  // fails, the store puts the items back. stopped tells whether the engine was actually stopped.
  int rc = vant_gnss_store_setting(items.data(), int32_t(items.size()), [&] {
    vant_app_gnss_stop_gnss();
    stopped = true;
    return reset_engine_and_record(type);
  });
  // The engine is restarted only on failure. On success the caller starts it.
  if (rc != 0 && stopped && was_on && vant_app_gnss_start_gnss() != 0)
    VANT_LOG(VANT_LOG_ERR, "gnss not running again after a failed reset.\n");
  return rc;
}

}  // namespace

int vant_gnss_store_setting(const vant_dm_write_item *items, int32_t count,
                            const std::function<int()> &apply)
{
  // Any non-zero result from the data manager becomes -1.
  return vant_dm_write_setting(&g_gnss_dm, items, count, apply) == 0 ? 0 : -1;
}

void vant_gnss_SetGnssStatus(uint8_t enable)
{
  gnss_onoff_status.store(enable);
}

int vant_gnss_get_operation_mode(void)
{
  // -1 means no mode was set and is reported as mode 0.
  return g_gnss_config.operation_mode == -1 ? 0 : g_gnss_config.operation_mode;
}

uint32_t vant_gnss_switch_to_mask(int32_t type)
{
  // For example, type 14 gives 0x7B and type 16 gives 0.
  return type >= 0 && type <= 15 ? k_switch_masks[type] : 0;
}

int vant_gnss_ProcessSetNmeaDataOutputType(int32_t type)
{
  uint32_t mask = vant_gnss_switch_to_mask(type);
  if (!mask) {
    VANT_LOG(VANT_LOG_ERR, "Covert output type to mask failed.\n");
    return -1;
  }
  // Four bytes, least significant first: 0x7B becomes {0x7B, 0, 0, 0}.
  uint8_t le[4] = {uint8_t(mask), uint8_t(mask >> 8), uint8_t(mask >> 16), uint8_t(mask >> 24)};
  int rc = vant_m2m_pal_write_nv_by_path(VANT_GNSS_NV_GNSS_CONFIG, le, sizeof le);
  if (rc != 0)
    return rc;  // the mask in force stays what the modem has
  // The record and the atomic copy read by the NMEA callbacks change only after the modem took the
  // write.
  g_gnss_config.satellite_mask = mask;
  g_satellite_mask.store(mask);
  return 0;
}

int vant_gnss_get_nmea_output_type(int32_t *out)
{
  // A read of zero bytes or fewer is a failure and may leave *out unchanged, so callers preset a
  // default.
  if (vant_dm_read(&g_gnss_dm, GNSS_DATA_NMEA_OUTPUT_TYPE_ID, out, sizeof *out) <= 0) {
    VANT_LOG(VANT_LOG_ERR, "GNSS get NMEA ouput type from database failed.\n");
    return -1;
  }
  return 0;
}

int vant_app_gnss_start_gnss(void)
{
  vant_gnss_open_nmea_port();
  if (g_gnss_config.operation_mode == -1)
    g_gnss_config.operation_mode = 0;
  vant_gnss_pal_SetGnssMode(uint32_t(g_gnss_config.operation_mode));
  int32_t type = 14;
  // The type falls back to 14 when the store has no value.
  if (vant_gnss_get_nmea_output_type(&type) != 0)
    type = 14;
  vant_gnss_pal_start_stub(type);
  // Its result is ignored; on failure the mask already in force stays.
  vant_gnss_ProcessSetNmeaDataOutputType(type);
  // A lock failure returns -1 without touching the on/off status.
  if (vant_gnss_pal_set_gps_lock(1) != 0) {
    VANT_LOG(VANT_LOG_ERR, "set gsp lock statue is error!\n");
    return -1;
  }
  if (vant_gnss_pal_location_start(g_gnss_config.min_interval_ms) != 0) {
    // The status becomes 1 only once location start succeeded.
    vant_gnss_SetGnssStatus(0);
    return -1;
  }
  vant_gnss_SetGnssStatus(1);
  return 0;
}

// 0, or -1 when the engine did not take the stop (the status stays on then).
static int stop_gnss()
{
  // The status stays on and the NMEA data is kept when the engine refuses the stop.
  if (vant_gnss_pal_stopFix() != 0)
    return -1;
  vant_gnss_SetGnssStatus(0);
  vant_gnss_pal_InitNmeaData();
  return 0;
}

void vant_app_gnss_stop_gnss(void)
{
  // The result is ignored. The status is cleared and the NMEA data reset in every case.
  vant_gnss_pal_stopFix();
  vant_gnss_SetGnssStatus(0);
  vant_gnss_pal_InitNmeaData();
}

int vant_gnss_act_control_location(vant_act_ctx *ctx)
{
  if (vant_gnss_disabled())
    return -1;
  int32_t on = 0;
  if (vant_gnss_req_int(ctx, E_GNSS_ONOFF, &on) != 0)
    return -1;
  // The unsigned cast turns a negative value into a large one, so one test rejects both below 0
  // and above 1. Out-of-range values return 3, not -1.
  if (uint32_t(on) > 1)
    return 3;
  if (on == 1) {
    // Asking for the state already in effect fails with -1, both for on and for off.
    if (gnss_onoff_status.load() == 1)
      return -1;
    if (vant_app_gnss_start_gnss() != 0) {
      VANT_LOG(VANT_LOG_ERR, "start gnss failed.\n");
      return -1;
    }
    return 0;
  }
  if (gnss_onoff_status.load() == 0)
    return -1;
  return stop_gnss();
}

int vant_gnss_act_get_control_location(vant_act_ctx *ctx)
{
  if (vant_gnss_disabled())
    return -1;
  return vant_gnss_answer_int32(ctx, E_GNSS_ONOFF, gnss_onoff_status.load());
}

int vant_gnss_act_set_operation_mode(vant_act_ctx *ctx)
{
  if (vant_gnss_disabled())
    return -1;
  int32_t mode = 0;
  if (vant_gnss_req_int(ctx, E_GNSS_OPERATION_MODE, &mode) != 0)
    return -1;
  if (uint32_t(mode) > 2)
    return 3;
  // Because an unset mode reads as 0, asking for 0 while the mode is unset also fails.
  if (mode == vant_gnss_get_operation_mode()) {
    VANT_LOG(VANT_LOG_ERR, "already mode: %d\n", mode);
    return -1;
  }
  // A mode the engine refuses is not kept.
  if (vant_gnss_pal_SetGnssMode(uint32_t(mode)) != 0)
    return -1;
  g_gnss_config.operation_mode = mode;
  return 0;
}

int vant_gnss_act_get_operation_mode(vant_act_ctx *ctx)
{
  if (vant_gnss_disabled())
    return -1;
  return vant_gnss_answer_int32(ctx, E_GNSS_OPERATION_MODE, vant_gnss_get_operation_mode());
}

int vant_gnss_act_config_gnss(vant_act_ctx *ctx)
{
  if (vant_gnss_disabled())
    return -1;
  int32_t type = 0, value = 0;
  if (vant_gnss_req_int(ctx, E_GNSS_CFG_TYPE, &type) != 0 ||
      vant_gnss_req_int(ctx, E_GNSS_CFG_VALUE, &value) != 0)
    return -1;
  switch (type) {
    case CFG_SUPL_VERSION: {
      if (uint32_t(value) > 3)
        return 3;
      // The version is stored first. vant_gnss_cfg_val[0] changes only after the engine accepts
      // it; otherwise the store puts the item back.
      const vant_dm_write_item item = {GNSS_DATA_SUPL_VER_ID, &value, sizeof value};
      return vant_gnss_store_setting(&item, 1, [&] {
        if (vant_gnss_pal_SetSuplVersion(uint32_t(value)) != 0)
          return -1;
        vant_gnss_cfg_val[0] = value;
        return 0;
      });
    }
    case CFG_XTRA:
      VANT_LOG(VANT_LOG_ERR, "CONFIG XTRA not support now\n");
      return -1;
    case CFG_SATELLITE_SWITCH: {
      if (uint32_t(value) > 15)
        return 3;
      // Stored under the NMEA output type item, the same item vant_app_gnss_start_gnss reads.
      const vant_dm_write_item item = {GNSS_DATA_NMEA_OUTPUT_TYPE_ID, &value, sizeof value};
      return vant_gnss_store_setting(&item, 1, [&] {
        if (vant_gnss_ProcessSetNmeaDataOutputType(value) != 0)
          return -1;
        vant_gnss_cfg_val[2] = value;
        return 0;
      });
    }
    case CFG_SUPL_CERT_CONTROL:
      if (uint32_t(value) > 1)
        return 3;
      // Certificate control is not written to the data manager; only the engine and slot 3 change.
      if (vant_gnss_pal_ControlSuplCertificate(uint32_t(value)) != 0)
        return -1;
      vant_gnss_cfg_val[3] = value;
      return 0;
    default:
      VANT_LOG(VANT_LOG_ERR, "config type not support: %d\n", type);
      return -1;
  }
}

int vant_gnss_act_get_gnss_config(vant_act_ctx *ctx)
{
  if (vant_gnss_disabled())
    return -1;
  uint32_t v = 0;
  // Each slot is refreshed only when its read succeeds; otherwise the previous value is answered.
  if (vant_gnss_pal_GetSuplVersion(&v) == 0)
    vant_gnss_cfg_val[0] = int32_t(v);
  else
    VANT_LOG(VANT_LOG_ERR, "GNSS get supl version failed.\n");
  int32_t type = 0;
  if (vant_gnss_get_nmea_output_type(&type) == 0)
    vant_gnss_cfg_val[2] = type;
  if (vant_gnss_pal_GetSuplCertificateState(&v) == 0)
    vant_gnss_cfg_val[3] = int32_t(v);
  else
    VANT_LOG(VANT_LOG_ERR, "GNSS get supl certificate state failed.\n");
  char text[64];
  // The second field is always 255. For example, the answer may be "1,255,14,0".
  snprintf(text, sizeof text, "%d,%d,%d,%d", vant_gnss_cfg_val[0], 255, vant_gnss_cfg_val[2],
           vant_gnss_cfg_val[3]);
  vant_act_rsp_msg *rsp = vant_gnss_new_rsp(ctx, 1);
  // 1 is returned when no response could be created.
  if (!rsp)
    return 1;
  return vant_add_act_data_ele_str(rsp, 0, E_GNSS_CONFIG_VAL_STR, text);
}

int vant_gnss_act_delete_aid(vant_act_ctx *ctx)
{
  if (vant_gnss_disabled())
    return -1;
  int32_t type = 0;
  if (vant_gnss_req_int(ctx, E_GNSS_DELETE_TYPE, &type) != 0)
    return -1;
  // Delete types 0..2 are allowed. Above 2 or negative returns 3.
  if (uint32_t(type) > 2)
    return 3;
  if (vant_gnss_pal_deleteAidingData(uint32_t(type)) != 0)
    return -1;
  // Recorded only after the engine accepts the delete.
  gnss_last_delete_type = type;
  return 0;
}

int vant_gnss_act_get_delete_aid(vant_act_ctx *ctx)
{
  if (vant_gnss_disabled())
    return -1;
  return vant_gnss_answer_int32(ctx, E_GNSS_DELETE_TYPE, gnss_last_delete_type);
}

int vant_gnss_act_cln(vant_act_ctx *ctx)
{
  // The response is created before validation; each failure after it returns -1.
  vant_act_rsp_msg *rsp = vant_gnss_new_rsp(ctx, 1);
  if (!rsp)
    return 1;
  // Exactly one element must be present. A missing request counts as zero elements.
  int count = ctx->req ? vant_get_act_data_ele_num(ctx->req) : 0;
  if (count != 1) {
    VANT_LOG(VANT_LOG_ERR, "Invalid parameter count: %d.\n", count);
    return -1;
  }
  int32_t type = 0;
  if (vant_gnss_req_int(ctx, E_GNSS_CLN_TYPE, &type) != 0)
    return -1;
  if (type < 1 || type > 3) {
    VANT_LOG(VANT_LOG_ERR, "clean error.\n");
    return -1;
  }
  int rc = 0;
  // Type 3 stops the engine and deletes all aiding data without touching any setting. Types 1 and
  // 2 go through reset_to_defaults.
  if (type == 3) {
    vant_app_gnss_stop_gnss();
    rc = delete_all_aiding_data();
  } else {
    rc = reset_to_defaults(type);
  }
  if (rc != 0) {
    VANT_LOG(VANT_LOG_ERR, "clean error.\n");
    return -1;
  }
  // The engine is started after every successful clean, even if it was off before. "OK" is
  // answered only once the start succeeded.
  if (vant_app_gnss_start_gnss() != 0) {
    VANT_LOG(VANT_LOG_ERR, "Start gnss error.\n");
    return -1;
  }
  return vant_add_act_data_ele_str(rsp, 0, E_GNSS_CLN_TYPE, "OK");
}
