// The misc adapter: ADC, supply and thermal readings, the GPIO device, flight mode and the
// W_DISABLE line, cell-broadcast flags, the sensor dump, efuse and chip serial words, the
// thermal-engine configuration, the GTSET switch table and the W_DISABLE netlink listener.
// Every operation is a plain call on the caller's thread and keeps no state of its own beyond
// the GTSET memory values and the listener's thread.
#pragma once

#include <cstddef>
#include <sys/types.h>

#include <cstdint>

struct sockaddr_nl;

// ---- Readings ----------------------------------------------------------------------------------
int vant_misc_pal_get_adc_count(void);
// The channel's node / 1000 into *value. 0; the file code (4, 6) when unreadable; 3 for an
// unknown channel.
int vant_misc_pal_get_adc_vol(int32_t channel, int32_t *value);
// The supply node / 1000 into *value. 0 or the file code.
int vant_misc_pal_get_vbat_vol(int32_t *value);
// One thermal zone (0..8) in degrees. 0; -1 for another zone or an unreadable node.
int vant_thermal_pal_read(uint32_t zone, int32_t *out);
// Largest reading of the zones first..last that lies in -200..200; never below 0.
int32_t vant_get_max_temp(uint32_t first, uint32_t last);
int32_t vant_get_max_temp_all(void);
int32_t vant_get_max_temp_0_4(void);
int32_t vant_get_max_temp_5_6_8(void);
int32_t vant_get_temp_zone7(void);
// Sensor dump into buf (1024 bytes). 0, or the failure code of an unreadable sensor node.
int vant_misc_pal_excute_gtladc(char *buf);
// "0x" and eight hex digits of the word, at most 10 characters, into buf (11 bytes). 0; 4 when
// the tool cannot be started.
int vant_misc_pal_get_efuse(char *buf);
int vant_misc_pal_get_chipsn(char *buf);
// Copies the thermal-engine configuration to /data/misc when no copy is readable there. 0.
int vant_misc_pal_thermal_conf_restore(void);

// ---- GPIO ----------------------------------------------------------------------------------------
struct vant_gpio_ctl_arg {
  int32_t gpio;
  int32_t mode;
  int32_t value;
};
#define VANT_GPIO_IOC_GET 0x40016701u
#define VANT_GPIO_IOC_SET 0x40016702u

// 0 with the level; 3 when the device cannot be opened or refuses.
int vant_gpio_pal_get(int32_t gpio, int32_t *level);
int vant_gpio_pal_set(int32_t gpio, int32_t mode, int32_t value);
// The supported-pin text (at most size - 1 characters, terminated). 0 (empty without device); 3
// when the read fails.
int vant_gpio_pal_test(char *buf, size_t size);

// ---- Flight mode and W_DISABLE -------------------------------------------------------------------
// 0 with the flag byte; 4 when the flag file cannot be opened or read.
int vant_fmode_pal_get(int32_t *flag);
// Writes the flag byte into the existing file. 0 or 4.
int vant_fmode_pal_set(int32_t flag);
// Writes "%d" of the flag to the W_DISABLE kernel parameter. 0 or 7.
int vant_w_disable_pal_set(int32_t flag);
// vant_m2m_pal_set_w_disable(w_disable, value). 0 or -1.
int vant_w_disable_pal_send_qmi(uint8_t w_disable, uint8_t value);

// Payload of the W_DISABLE driver's netlink message.
struct vant_nl_wdisable_msg {
  uint8_t msg_id;       // 1: W_DISABLE changed
  uint8_t val;          // the line's value, passed on unchanged
  uint8_t radio_state;  // the software radio state, filled in by the listener
};
#define ODM_MSG_ID_WDISABLE 1
// Sends (val, radio state) to the modem. Its result; -1 without message.
int vant_w_disable_pal_handle(const vant_nl_wdisable_msg *msg);

// ---- Cell-broadcast flags ------------------------------------------------------------------------
// Channel text 1..15 (0x.., 0.. octal or decimal), flag 0..2. 0; -1 out of range; 4 or 7 from the
// file write.
int vant_misc_pal_set_cb_flag(const char *channel, uint32_t flag);
// 60 characters, four per channel, into text (61 bytes, zeroed by the caller). 0; -1 when a
// stored flag is not 0, 1 or 2.
int vant_misc_pal_get_cb_flag(char *text);

// ---- GTSET switch table --------------------------------------------------------------------------
#define VANT_GTSET_ROW_COUNT 21
#define VANT_GTSET_TEXT_SIZE 64
// Sets the first row whose name begins with name (quotes around it removed in place). The row's
// result; -1 when no row matches.
int vant_misc_pal_gtset_set(char *name, int32_t value1, int32_t value2, int32_t value2_missing,
                            int32_t value3);
// The text of row index (0..20) into text (64 bytes). 0.
int vant_misc_pal_gtset_get(char *text, int32_t index);
// Back to the start values of the rows held in memory (tests).
void vant_misc_pal_gtset_reset(void);

// ---- NAS --------------------------------------------------------------------------------------
// Creates the adapter's NAS client (10 tries, a second apart). 0; -1 when it exists already or
// cannot be made.
int vant_misc_client_init(void);
// Sends the NR5G disable mode (0 none, 1 SA, 2 NSA) as a system-selection preference, creating
// the client first when there is none. 0 or -1.
int vant_misc_nas_set_nr5g_mode(uint32_t mode);

// ---- W_DISABLE netlink listener ------------------------------------------------------------------
// Starts the listener thread, stopping one started before. 0; 201 when it cannot start.
int vant_app_netlink_thread_create(void);
// Stops the listener and waits for it. 0.
int vant_app_netlink_thread_stop(void);
// Handles one received datagram of len bytes (header and payload) from the sender's address. Only
// the kernel (port 0) is heard, and only a payload that holds the whole message. The m2m result,
// or 0 when the message was skipped.
int vant_netlink_handle_message(const sockaddr_nl *from, const uint8_t *buf, ssize_t len);
// The software radio state from its file: 0..15, -1 when unreadable.
int get_radio_state_info(void);
