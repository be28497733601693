// Inside of the positioning module (24): ids, settings, state and the functions its files share.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>

#include "vant_app_dm.h"
#include "vant_dm_setting.h"

struct vant_act_ctx;
struct ind_data;

enum {
  VANT_GNSS_MODULE_ID = 24,
  GNSS_ACT_COUNT = 15,
};

// Elements 0x18 << 16 | n.
enum vant_gnss_ele : uint32_t {
  E_GNSS_ONOFF = 0x180000,
  E_GNSS_NMEA_TYPE = 0x180001,
  E_GNSS_NMEA_TEXT = 0x180002,
  E_GNSS_OPERATION_MODE = 0x180003,
  E_GNSS_AGPS_ADDR = 0x180004,
  E_GNSS_AGPS_PORT = 0x180005,
  E_GNSS_CFG_TYPE = 0x180006,
  E_GNSS_CFG_VALUE = 0x180007,
  E_GNSS_DELETE_TYPE = 0x18000b,
  E_GNSS_CERT_CTRL = 0x18000c,
  E_GNSS_CERT_ID = 0x18000d,
  E_GNSS_CERT_LEN = 0x18000e,
  E_GNSS_CERT_MASK = 0x18000f,
  E_GNSS_FIX_TIME = 0x180010,
  E_GNSS_LATITUDE = 0x180011,
  E_GNSS_LAT_HEMI = 0x180012,
  E_GNSS_LONGITUDE = 0x180013,
  E_GNSS_LON_HEMI = 0x180014,
  E_GNSS_CONFIG_VAL_STR = 0x180015,
  E_GNSS_CLN_TYPE = 0x180016,
  E_GNSS_ELE_COUNT = 23,
};

// Data-manager items of group GNSS.
enum vant_gnss_dm_item : int32_t {
  GNSS_DATA_AGPS_ADDR_AND_PORT_ID = 0x120001,
  GNSS_DATA_CERT_MASK_ID = 0x120002,
  GNSS_DATA_NMEA_OUTPUT_TYPE_ID = 0x120003,
  GNSS_DATA_INIT_FLAG_ID = 0x120004,
  GNSS_DATA_SUPL_VER_ID = 0x120005,
  GNSS_DATA_DEFAULT_SUPL_HOST_ID = 0x120006,  // setting: host of the default SUPL server
  GNSS_DATA_MASTER_CLIENT_KEY_ID = 0x120007,  // setting: key of the location service
};

#define VANT_GNSS_DEFAULT_SUPL_HOST "supl.google.com"
#define VANT_GNSS_DEFAULT_SUPL_PORT 7276
#define VANT_GNSS_NV_NMEA_OUTPUT_ENABLE "/nv/item_files/odm/nmea_output_enable"
#define VANT_GNSS_NV_GNSS_CONFIG "/nv/item_files/gps/cgps/me/gnss_config"
#define VANT_GNSS_URC_NAME_ID 0x30030u

enum {
  VANT_GNSS_NV_AGPS_SERVER = 4703,
  VANT_GNSS_NV_SUPL_CERT_CTRL = 3758,
  VANT_GNSS_NV_SUPL_VERSION = 6792,
  VANT_GNSS_HOST_MAX = 49,       // characters of a host in the configuration record
  VANT_GNSS_SERVER_TEXT_MAX = 64,  // characters of "%s:%d"
};

struct vant_gnss_config {
  int32_t operation_mode;
  uint32_t min_interval_ms;
  uint32_t satellite_mask;
  int32_t agps_port;
  char agps_host[VANT_GNSS_HOST_MAX + 1];
  uint8_t supl_cert_ctrl;
  int32_t supl_ver_id;
};

// Module state; written on the module thread.
extern vant_dm_handle g_gnss_dm;
extern vant_gnss_config g_gnss_config;
extern vant_gnss_config g_gnss_default_config;  // the default host comes from its setting
extern std::atomic<uint8_t> gnss_onoff_status;
extern std::atomic<uint8_t> nmea_output_enable;
extern std::atomic<uint32_t> g_satellite_mask;  // read by the NMEA callbacks
extern int32_t vant_gnss_cfg_val[4];
extern int32_t gnss_last_delete_type;

// Module operations (vant_gnss_acts.cpp).
// Every setting of the module is changed here: its items stored first, then apply puts it in
// effect (undoing its own steps when a later one fails), or the items are put back. 0, or -1 with
// nothing changed.
int vant_gnss_store_setting(const vant_dm_write_item *items, int32_t count,
                            const std::function<int()> &apply);
int vant_app_gnss_start_gnss(void);
void vant_app_gnss_stop_gnss(void);
void vant_gnss_SetGnssStatus(uint8_t enable);
int vant_gnss_get_operation_mode(void);
// Satellite switch 0..15 -> mask (0 for another type).
uint32_t vant_gnss_switch_to_mask(int32_t type);
int vant_gnss_ProcessSetNmeaDataOutputType(int32_t type);
int vant_gnss_get_nmea_output_type(int32_t *out);
// The self-initialisation of indication (24, 0).
void vant_gnss_self_init(void);
int vant_gnss_msg_handle(ind_data *ind);

// AGPS, SUPL and certificates (vant_gnss_agps.cpp).
// The modem's items of the first run: 0, or -1 when the modem did not take it (logged).
int vant_gnss_write_agps_server_nv(const char *text);
int vant_gnss_write_supl_cert_ctrl(uint8_t ctrl);
int vant_gnss_write_supl_version_nv(int32_t version_id);
// The server stored, then written to the modem's item; 0, or -1 with neither changed.
int vant_gnss_set_agps_serv_by_nvid(const char *host, int port);
// Sets (ctrl 1) or clears bit id of the certificate mask: stored first, then engine runs, then
// the mask in memory. 0, or -1 with the store, the engine and the mask as they were.
int vant_update_suplcert_info(int32_t ctrl, int32_t id, const std::function<int()> &engine);
void vant_load_suplcert_info(void);
int vant_gnss_check_addr_type(const char *text, int len);
int vant_gnss_is_ipv4_addr(const char *text);
// The data-mode callback of a certificate upload; user is the upload the act announced, released
// here (the session calls it once, at its end).
int32_t vant_supl_cert_process(void *user, int32_t status, uint8_t *data, int32_t len);

// Acts.
int vant_gnss_act_control_location(vant_act_ctx *ctx);
int vant_gnss_act_get_control_location(vant_act_ctx *ctx);
int vant_gnss_act_get_location(vant_act_ctx *ctx);
int vant_gnss_act_set_operation_mode(vant_act_ctx *ctx);
int vant_gnss_act_get_operation_mode(vant_act_ctx *ctx);
int vant_gnss_act_set_agps_serv(vant_act_ctx *ctx);
int vant_gnss_app_GetAgpsServerAndPort(vant_act_ctx *ctx);
int vant_gnss_act_config_gnss(vant_act_ctx *ctx);
int vant_gnss_act_get_gnss_config(vant_act_ctx *ctx);
int vant_gnss_act_delete_aid(vant_act_ctx *ctx);
int vant_gnss_act_set_suplcert(vant_act_ctx *ctx);
int vant_gnss_act_get_suplcert(vant_act_ctx *ctx);
int vant_gnss_act_get_loc_info(vant_act_ctx *ctx);
int vant_gnss_act_get_delete_aid(vant_act_ctx *ctx);
int vant_gnss_act_cln(vant_act_ctx *ctx);

// PCIe transport (vant_gnss_mhi.cpp): mode 2 undetermined, 1 PCIe, 0 USB.
extern std::atomic<int32_t> mhi_ctrl_mode;
int vant_linux_pcie_gnss_dev_init(void);
int vant_linux_open_netlink_socket(uint32_t port_id);
void vant_linux_get_mhi_state_from_uevent_file(void);
void vant_linux_parse_mhi_uevent(const char *buf, size_t len);
