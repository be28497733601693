// Time zone, daylight saving and local time of the module. The zone is kept as the DEVICE item
// TIMEZONE (as the user gave it) and applied either as a POSIX TZ text in "/tmp/TZ" (zones that
// start with a known abbreviation, such as "UTC+8") or as the link "/etc/localtime" into
// "/usr/share/zoneinfo" (zone-information names such as "Asia/Shanghai"). DST 0 cuts the daylight
// part off the applied rule.
#pragma once

#include <cstdint>

struct vant_act_ctx;

enum { VANT_TIMEZONE_TEXT_LEN = 64 };  // 63 characters and the terminator

struct vant_device_local_time {
  int32_t year;
  int32_t month;   // 1..12
  int32_t day;     // 1..31
  int32_t hour;    // 0..23
  int32_t minute;
  int32_t second;
  char zone[16];   // "UTC", "UTC+05:45" or "UTC-03:30"
};

// Saves and applies a zone together; device module thread only. 0 saved and applied; 3 the text
// is too long, not a valid zone text or names no zone-information file; -1 any other failure.
// Anything but 0 leaves the stored zone and the one in effect as they were.
int vant_device_set_timezone(const char *zone);
// The start's way to the stored zone (or its fallback): applied first, so that a store that
// refuses does not keep it out of effect, then saved (a refusal is only logged; the next start
// finds the same). 0; 3 and -1 as above.
int vant_device_init_timezone(const char *zone);
// Saves a DST choice and applies the stored zone with it, together. 0; -1 (nothing changed,
// also when the stored zone cannot be applied).
int vant_device_set_dst(int32_t dst);

// Reads the local time with the date tool. 0; -1 when date cannot be started. Any thread.
int vant_device_get_local_time(vant_device_local_time *out);
// Sets the system clock with the date tool. 0; -1.
int vant_device_set_local_time(int32_t year, int32_t month, int32_t day, int32_t hour,
                               int32_t minute, int32_t second);

// Pure helpers of the above, for their callers and tests.
// Fills out (zeroed first) from date's "%Y-%m-%d %H:%M:%S %z" text.
void vant_device_parse_date_text(const char *text, vant_device_local_time *out);
// The standard-time part of a POSIX TZ rule: its name and offset, the daylight part cut off
// ("CST6CDT,M3.2.0,M11.1.0" gives "CST6", "<+04>-4" stays). out holds size bytes.
void vant_device_tz_standard_part(const char *rule, char *out, int size);

// Acts (API front end only).
int vant_device_act_set_timezone(vant_act_ctx *ctx);
int vant_device_act_get_timezone(vant_act_ctx *ctx);
int vant_device_act_set_dst(vant_act_ctx *ctx);
int vant_device_act_get_dst(vant_act_ctx *ctx);
