// The local time as the date tool prints it, and setting the clock with it.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "vant_device_time.h"
#include "vant_log.h"
#include "vant_shell.h"

// Turns the date tool's text into a vant_device_local_time, and sets the clock by running date -s.
// The getter runs date with a fixed format and passes its output to the parser. The parser finds
// the offset's sign by looking for " -" and writes the zone as "UTC" or as UTC±HH:MM.
void vant_device_parse_date_text(const char *text, vant_device_local_time *out)
{
  if (!out)
    return;
  memset(out, 0, sizeof *out);
  if (!text)
    return;
  int hours = 0, minutes = 0;
  // A space followed by '-' appears only before a negative offset, so "2024-12-31 23:59:58 -0330"
  // takes this branch and gives "UTC-03:30".
  if (strstr(text, " -")) {
    sscanf(text, "%d-%d-%d %d:%d:%d -%2d%2d", &out->year, &out->month, &out->day, &out->hour,
           &out->minute, &out->second, &hours, &minutes);
    snprintf(out->zone, sizeof out->zone, "UTC-%02d:%02d", hours, minutes);
  } else {
    sscanf(text, "%d-%d-%d %d:%d:%d +%2d%2d", &out->year, &out->month, &out->day, &out->hour,
           &out->minute, &out->second, &hours, &minutes);
    // A zero offset, or an offset that did not scan and so stayed 0, gives plain "UTC".
    if (hours != 0 || minutes != 0)
      snprintf(out->zone, sizeof out->zone, "UTC+%02d:%02d", hours, minutes);
    else
      snprintf(out->zone, sizeof out->zone, "UTC");
  }
}

int vant_device_get_local_time(vant_device_local_time *out)
{
  if (!out)
    return -1;
  memset(out, 0, sizeof *out);
  char text[64];
  if (vant_popen_call("date \"+%Y-%m-%d %H:%M:%S %z\"", text, sizeof text) != 0) {
    VANT_LOG(VANT_LOG_ERR, "system command failed: (%d) %s\n", errno, strerror(errno));
    return -1;
  }
  VANT_LOG(VANT_LOG_DEBUG, "-----------------Get time:%s---------------\n", text);
  vant_device_parse_date_text(text, out);
  VANT_LOG(VANT_LOG_DEBUG, "Time translated: %d-%02d-%02d %02d:%02d:%02d %s\n", out->year,
           out->month, out->day, out->hour, out->minute, out->second, out->zone);
  return 0;
}

int vant_device_set_local_time(int32_t year, int32_t month, int32_t day, int32_t hour,
                               int32_t minute, int32_t second)
{
  char when[64];
  snprintf(when, sizeof when, "%d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute, second);
  // The size leaves room for the whole date text plus the 10 characters of `date -s ""`.
  char cmd[sizeof when + 16];
  snprintf(cmd, sizeof cmd, "date -s \"%s\"", when);
  if (vant_system_call(cmd, static_cast<int>(strlen(cmd))) != 0) {
    VANT_LOG(VANT_LOG_ERR, "Error, Set time failed!\n");
    return -1;
  }
  VANT_LOG(VANT_LOG_DEBUG, "-------------------Set time:%s----------------\n", when);
  return 0;
}
