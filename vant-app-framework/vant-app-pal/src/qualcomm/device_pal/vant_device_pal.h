// Device platform adapter: the device module's way to the modem's device management service
// (identity, versions, operating mode, band capabilities) and to the module's Linux switches and
// reboot. DMS requests are synchronous (5000 ms; the application version 10000 ms) and create the
// adapter's DMS client on first use, waiting for the service without limit.
//
// Results: 0 success, -1 failure, 3 a missing argument, unless a function says otherwise. An
// answer the modem refused (non-zero result) is a failure and leaves the caller's buffer as it
// was. Texts are copied without a terminator and never fill the last byte of the buffer: callers
// pass zero-filled buffers and get NUL-terminated texts.
#pragma once

#include <cstdint>

#include "vant_pal_event.h"

struct vant_device_data;     // the device module's identity record, filled by vant_device_pal_data_get
struct vant_device_ser_num;  // IMEI (char[33]) followed by SVN (char[3])

// Device event 1: the modem's operating mode changed. Data is the DMS operating mode as one
// int32_t (length 4), or none (length 0) when the modem's report carried no mode. The data
// belongs to the adapter and is freed after the last callback returns; callbacks run on the QMI
// library's thread.
enum { VANT_DEVICE_PAL_EVENT_OPERATING_MODE = 1 };

// Band capabilities of the modem, cached by vant_qmi_dms_get_band_capabilities_init.
struct vant_band_capabilities {
  uint64_t band_capability;  // word 0: the DMS band capability mask, unchanged
  uint64_t lte_band[4];      // words 1 to 4: LTE band b (1 to 256) is bit (b - 1) % 64 of lte_band[(b - 1) / 64]
  uint64_t reserved[8];      // words 5 to 12: always zero
};
static_assert(sizeof(vant_band_capabilities) == 13 * sizeof(uint64_t), "thirteen words");

// Decoded DMS indications reach these callbacks (message id, decoded record, its length).
typedef void (*vant_qmi_dms_msg_cb)(uint32_t msg_id, void *ind, uint32_t len);

// Client and lists.
// Creates the DMS client and the m2m client, subscribes to operating-mode reports. 0; -1 when the
// DMS client cannot be created. Calling it again does not register anything twice.
int vant_device_pal_init(void);
// Releases the DMS client and drops every device event callback.
void vant_device_pal_deinit(void);
void vant_device_usb_pal_deinit(void);  // the same as vant_device_pal_deinit
// 0; -1 when the client cannot be created. Does nothing when it exists.
int vant_qmi_dms_init(void);
// 0; -1 when there is no client.
int vant_qmi_dms_exit(void);
// Adds a callback for decoded DMS indications; one already there is not added again. 0; -1.
int vant_qmi_dms_msg_register(vant_qmi_dms_msg_cb cb);
// Appends a callback to the device event list. 0; -1 without callback or memory.
int vant_device_pal_event_register(vant_pal_event_cb cb, int32_t user);
// Removes the first node with that callback (0 also when there is none); -1 without callback.
int vant_device_pal_event_unregister(vant_pal_event_cb cb);

// Identity.
int vant_device_pal_get_mfr(char *buf, int size);
// DMS revision text into buf. 0; a transport code (< 0) or -1 when refused; 3 without buffer.
int vant_qmi_dms_get_device_rev_id(char *buf, int size);
// Revision, also written whole (size bytes) to "/tmp/revid" when not empty.
int vant_device_pal_get_revid(char *buf, int size);
// 0; a transport code (< 0) or -1 when refused; -1 without buffer.
int vant_deivce_pal_get_msisdn(char *buf, int size);
int vant_device_pal_get_model(char *buf, int size);
// IMEI and SVN (two decimal digits; from the revision's last point when the modem has none);
// writes "/tmp/imei" (33 bytes) and "/tmp/imei_svn" (3 bytes) when not empty. 0; -1; 3.
int vant_device_pal_get_dev_ser_num(vant_device_ser_num *sn);
// Factory serial number, also written whole (size bytes) to "/tmp/cfsn" when not empty. 0; -1; 3.
int vant_device_pal_get_fsn(char *buf, int size);
// Writes 1 to 36 bytes as the factory serial number. 0 when the modem took it; -1; 3.
int vant_device_pal_set_fsn(const char *data, int len);
int vant_device_pal_get_hw_version(char *buf, int size);
// Manufacturer name, at most 47 characters: buf must hold 48 bytes. 0; -1; 3.
int vant_device_pal_get_manufacturer(char *buf);
// MAC address NV item: the m2m result (>= 0), 7 when the m2m access failed, -1 without buffer.
int vant_device_pal_get_mac_addr(char *buf, int size);
int vant_device_pal_set_mac_addr(const char *data, int len);
// IMEI through the m2m service: the m2m result (>= 0), 7 when it failed, -1 without text.
int vant_device_pal_set_dev_ser_num(const char *imei);
// Only logs. 0; 3 without text.
int vant_device_pal_set_factory_num(int type, const char *info);
// Sends each line of the file (its first len characters, len <= 32) to the modem as the
// application-processor version. 0 when the last line was taken; -1 when the file cannot be
// opened or holds nothing; 1 without DMS client; otherwise the failure of the last line.
int odm_set_app_version_to_modem(const char *path, int len);

// Operating mode, band capabilities.
// 0; 3 for a mode above 9 (nothing sent); a transport code (< 0) or -1 when refused.
int vant_qmi_dms_set_operationg_mode(int mode);
// 0; -1 when the mode could not be set.
int vant_device_pal_set_operating_mode(int mode);
// 0 with the mode stored; -1 (value untouched) on failure or without address.
int vant_device_pal_get_operating_mode(int32_t *mode);
// Refreshes the cached band capabilities. 0; a transport code (< 0) or -1 when refused, the
// cache keeping its previous content.
int vant_qmi_dms_get_band_capabilities_init(void);
// Copies the cached band capabilities (all zero before the first refresh). 0; 3 without address.
int vant_device_pal_get_band_capabilities(vant_band_capabilities *caps);
// Start-up fill of the device record (revision, factory serial number, manufacturer, model, IMEI
// and SVN, operating mode; also the /tmp files), then valid = 1. A failed query is logged and
// leaves its field. 0; 3 without record.
int vant_device_pal_data_get(vant_device_data *data);

// Switches and reboot.
// Download-mode switch: the value in decimal to the kernel's download_mode parameter. 0, 4 or 7.
int vant_device_pal_set_dumpen(int value);
// Diagnostics switch: the value in decimal into the FIFO "/tmp/diagen.fifo" (made when absent).
// Never waits for the reader: 0; 4 when there is no reader or the path is not a FIFO owned by
// root; 7 when the write fails; -1 when the FIFO cannot be made.
int vant_device_pal_set_diagen(int value);
// adb switch: creates (flag not 0) or removes the marker "/data/adbdlock". 0; -1 when that
// failed.
int vant_device_set_adben(int flag);
// Reboots into "edl", "recovery" or "fastboot" (first row whose name starts with mode). 0 after
// starting it; 3 when no row matches.
int vant_device_pal_set_gtdlmode(const char *mode);
// Low power, then restart half a second later on a thread of its own. 0.
int vant_device_pal_reboot(void);
// The m2m service's backup of the device data: 0; -1.
int vant_device_pal_backup_device_data(void);
int vant_device_pal_stub_ok(void);
// Leaves buf as it is. 0.
int vant_device_pal_get_dev_info_stub(char *buf);
