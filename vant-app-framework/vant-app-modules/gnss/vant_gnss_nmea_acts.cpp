// +GTGPS, the location-info act and the location URC.
#include <strings.h>

#include <cstring>
#include <memory>

#include "vant_act.h"
#include "vant_gnss_internal.h"
#include "vant_gnss_nmea.h"
#include "vant_gnss_rsp.h"
#include "vant_json_urc.h"
#include "vant_log.h"
#include "vant_module_data_mode.h"

// The URC is built even without a fix, with placeholder texts, and is sent only when all six
// elements were added. It is freed on both paths.
void vant_gnss_loc_info_urc(void)
{
  json_urc_msg *msg = vant_build_json_urc_msg(6);
  if (!msg)
    return;
  char gga[VANT_NMEA_SLOT_SIZE];
  vant_gnss_fix_fields f{};
  // Only a fix GGA gives 0. Otherwise the hemisphere fields stay empty, because f is
  // value-initialised.
  if (vant_gnss_select_nmea_sentence(gga) == 0) {
    vant_gnss_fix_fields_of(gga, &f);
  } else {
    strcpy(f.lat, "0.00");
    strcpy(f.lon, "0,00");
    strcpy(f.time, "0.00");
  }
  bool ok = vant_add_json_urc_data_ele_str(msg, VANT_GNSS_URC_NAME_ID, "GPS location info") == 0 &&
            vant_add_json_urc_data_ele_str(msg, E_GNSS_LATITUDE, f.lat) == 0 &&
            vant_add_json_urc_data_ele_str(msg, E_GNSS_LAT_HEMI, f.lat_hemi) == 0 &&
            vant_add_json_urc_data_ele_str(msg, E_GNSS_LONGITUDE, f.lon) == 0 &&
            vant_add_json_urc_data_ele_str(msg, E_GNSS_LON_HEMI, f.lon_hemi) == 0 &&
            vant_add_json_urc_data_ele_str(msg, E_GNSS_FIX_TIME, f.time) == 0;
  if (ok)
    vant_module_send_json_urc(msg);
  vant_free_json_urc_msg(msg);
}

int vant_gnss_act_get_location(vant_act_ctx *ctx)
{
  if (vant_gnss_disabled())
    return -1;
  // When the engine is off, -1 is returned before any response object is built.
  if (!gnss_onoff_status.load()) {
    VANT_LOG(VANT_LOG_ERR, "GNSS is turned off.\n");
    return -1;
  }
  vant_act_rsp_msg *rsp = vant_gnss_new_rsp(ctx, 1);
  if (!rsp)
    return 1;
  // A request without elements asks for all four sentence types.
  int type = VANT_NMEA_ALL;
  if (ctx->req && vant_get_act_data_ele_num(ctx->req) > 0) {
    const char *text = vant_get_act_data_ele_str(ctx->req, E_GNSS_NMEA_TYPE);
    if (!text)
      return -1;
    if (strcmp(text, "RMC") == 0)
      type = VANT_NMEA_RMC;
    else if (strcmp(text, "GGA") == 0)
      type = VANT_NMEA_GGA;
    else if (strcmp(text, "GSV") == 0)
      type = VANT_NMEA_GSV;
    else if (strcasecmp(text, "GSA") == 0)
      type = VANT_NMEA_GSA;
    else {
      // By this point the response object is already attached to ctx. The module thread frees what
      // the context holds.
      VANT_LOG(VANT_LOG_ERR, "Invalid nmea output type: %s\n", text);
      return -1;
    }
  }
  // The text buffer is on the heap and sized to the 3200 bytes collect may write. The satellite
  // mask is read once, for this call only.
  std::unique_ptr<char[]> text(new char[VANT_NMEA_COLLECT_SIZE]);
  vant_gnss_collect_nmea_sentences(type, g_satellite_mask.load(), text.get());
  return vant_add_act_data_ele_str(rsp, 0, E_GNSS_NMEA_TEXT, text.get());
}

int vant_gnss_act_get_loc_info(vant_act_ctx *ctx)
{
  if (vant_gnss_disabled() || !gnss_onoff_status.load())
    return -1;
  vant_act_rsp_msg *rsp = vant_gnss_new_rsp(ctx, 5);
  if (!rsp)
    return 1;
  char gga[VANT_NMEA_SLOT_SIZE];
  vant_gnss_fix_fields f{};
  if (vant_gnss_select_nmea_sentence(gga) == 0) {
    vant_gnss_fix_fields_of(gga, &f);
    // The last digit of each coordinate and the last four characters of the time go.
    if (size_t n = strlen(f.lat))
      f.lat[n - 1] = '\0';
    if (size_t n = strlen(f.lon))
      f.lon[n - 1] = '\0';
    // For example, lat 4807.038 becomes 4807.03, lon 01131.000 becomes 01131.00, and time 123519
    // becomes 12. A time shorter than four characters stays as it is.
    if (size_t n = strlen(f.time); n >= 4)
      f.time[n - 4] = '\0';
  } else {
    // These no-fix texts differ from the URC's only in the time, which is "0" here.
    strcpy(f.lat, "0.00");
    strcpy(f.lon, "0,00");
    strcpy(f.time, "0");
  }
  const struct {
    uint32_t id;
    const char *text;
  } items[] = {{E_GNSS_LATITUDE, f.lat}, {E_GNSS_LAT_HEMI, f.lat_hemi}, {E_GNSS_LONGITUDE, f.lon},
               {E_GNSS_LON_HEMI, f.lon_hemi}, {E_GNSS_FIX_TIME, f.time}};
  // Elements are added in the table's order. The first failing add's code is returned, and the
  // elements added before it stay in rsp.
  for (const auto &it : items)
    if (int rc = vant_add_act_data_ele_str(rsp, 0, it.id, it.text))
      return rc;
  return 0;
}
