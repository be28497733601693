// The location-API adapter: the daemon's one client of the modem's positioning engine. Each
// operation sends one LOC message from the caller's thread (start and stop without waiting, the
// others waiting 1000 or 5000 ms for their answer); NMEA sentences and position reports go to the
// positioning module's NMEA functions on the location library's thread.
//
// Results: 0 success, -1 no client or a failed request, 3 an argument out of range, unless an
// operation says otherwise.
#pragma once

#include <cstdint>

#define VANT_GNSS_DISABLE_FILE "/sys/module/vant_w_disable/parameters/gnss_disable_val"
// The key the location service expects of its master client (a setting; this is its default).
#define VANT_GNSS_MASTER_CLIENT_KEY_DEFAULT 0x56414E54u

// What the adapter calls for each engine event (the positioning module's NMEA functions).
struct vant_gnss_pal_nmea_ops {
  int (*save)(const char *text);   // each NMEA sentence, first
  int (*write)(const char *text);  // then the same text to the NMEA port
  void (*clean)(void);             // each position report
};
void vant_gnss_pal_set_nmea_ops(const vant_gnss_pal_nmea_ops *ops);
void vant_gnss_pal_set_master_client_key(uint32_t key);

// Synchronous-request layer, disable status, client open and master-client registration. 0.
int vant_gnss_pal_init(void);
// 1 GNSS disabled, 0 enabled (read once at init).
uint8_t vant_gnss_pal_get_disable_status(void);
void vant_gnss_pal_disable_init(void);
void vant_gnss_pal_GnssClientOpen(void);
void vant_gnss_pal_GnssClientClose(void);
int vant_gnss_pal_client_ready(void);

// Module mode 1 MS-based, 2 MS-assisted, 6 cell id, 7 WWAN, anything else standalone. 0 when the
// engine took it, -1 otherwise (the module decides whether that matters).
int vant_gnss_pal_SetGnssMode(uint32_t mode);
int vant_gnss_pal_start_stub(int32_t type);
int vant_gnss_pal_location_start(uint32_t min_interval_ms);
int vant_gnss_pal_stopFix(void);
// Lock type 1..4 (1 no lock).
int vant_gnss_pal_set_gps_lock(uint32_t lock_type);
// 1 success with *lock_type set; 0 on failure.
int vant_gnss_pal_get_gps_lock(uint32_t *lock_type);
int vant_gnss_pal_SetAgpsServerAndPort(const char *host, int port);
// host: at least 256 bytes. Without a URL from the engine both stay as given.
int vant_gnss_pal_GetAgpsServerAndPort(char *host, int *port);
// Codes 0, 1, 2: SUPL 1.0, 2.0, 2.0.4.
int vant_gnss_pal_SetSuplVersion(uint32_t code);
int vant_gnss_pal_GetSuplVersion(uint32_t *code);
int vant_gnss_pal_ControlSuplCertificate(uint32_t on);
int vant_gnss_pal_GetSuplCertificateState(uint32_t *state);
// Type 1 ephemeris of every system, any other all aiding data. 0 when the engine accepted the
// request or the fallback sent when it lacks the message; -1 otherwise or without client.
int vant_gnss_pal_deleteAidingData(uint32_t type);
int vant_gnss_pal_InjectSuplCertificate(uint8_t id, uint32_t len, const uint8_t *data);
// id 255: every certificate. 0 when the engine accepted.
int vant_gnss_pal_DeleteSuplCertificate(uint8_t id);
int vant_gnss_pal_RegMasterClient(void);
