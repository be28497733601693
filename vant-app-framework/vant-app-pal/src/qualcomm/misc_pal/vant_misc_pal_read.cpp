// Readings of the misc adapter: ADC and supply nodes, thermal zones, the sensor dump, the efuse
// and chip serial words and the thermal-engine configuration.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "vant_file_ops.h"
#include "vant_log.h"
#include "vant_misc_pal.h"
#include "vant_shell.h"

namespace {

constexpr char kIioDir[] = "/sys/bus/iio/devices/iio:device0/";
constexpr char kVbatNode[] = "/sys/bus/iio/devices/iio:device0/in_voltage_vph_pwr_input";
constexpr char kHwVerNode[] = "/sys/devices/platform/soc:vant_hwver/hwver";
constexpr char kThermalConf[] = "/etc/thermal-engine.conf";
constexpr char kThermalCopy[] = "/data/misc/thermal-engine.conf";
constexpr uint32_t kMaxZone = 8;
// Size of the buffer vant_misc_pal_excute_gtladc writes into; the caller must provide this many
// bytes.
constexpr size_t kDumpSize = 1024;

struct adc_channel {
  int32_t channel;
  const char *node;
};
const adc_channel vant_misc_adc_channels[] = {
    {0, "/sys/bus/iio/devices/iio:device0/in_temp_adc0_input"},
    {1, "/sys/bus/iio/devices/iio:device0/in_temp_adc1_input"},
};

const char *const vant_misc_gtladc_nodes[] = {
    "in_temp_pmx65_ambient_therm_input", "in_temp_pmx65_die_temp_input",
    "in_temp_pmx65_mdm_case_therm_input", "in_temp_pmx65_pa_therm1_input",
    "in_temp_pmx65_pa_therm2_input",
};
// Thermal zones listed in the dump. They are labelled by position, so zone 30 appears as [zone1].
const int kDumpZones[] = {30, 31, 0, 36, 37, 38};

// Up to max bytes of the node as text. 0 or the file code.
int read_text(const char *path, std::string *out, int max)
{
  // Callers pass max of at most 63, so the zeroed 128-byte buffer always stays terminated.
  char buf[128] = {0};
  int rc = vant_read_file(path, buf, max);
  if (rc == 0)
    out->assign(buf, strnlen(buf, sizeof buf));
  return rc;
}

int read_milli(const char *path, int32_t *value)
{
  std::string text;
  int rc = read_text(path, &text, 63);
  if (rc != 0) {
    VANT_LOG(VANT_LOG_ERR, "vant_read_file_node failed\n");
    return rc;
  }
  *value = static_cast<int32_t>(strtol(text.c_str(), nullptr, 10) / 1000);
  return 0;
}

std::string zone_path(int zone, const char *leaf)
{
  return "/sys/class/thermal/thermal_zone" + std::to_string(zone) + "/" + leaf;
}

// Runs the devmem tool and keeps the first line, at most 10 characters.
int devmem_word(const char *cmd, char *buf)
{
  // The "e" mode opens the pipe close-on-exec (a glibc extension).
  FILE *p = popen(cmd, "re");
  if (!p) {
    VANT_LOG(VANT_LOG_ERR, "popen error!\n");
    return 4;
  }
  char line[64] = {0};
  if (fgets(line, sizeof line, p)) {
    line[strcspn(line, "\r\n")] = 0;
    // Keeps at most 10 characters, so buf must hold 11. If the command prints nothing, buf is left
    // untouched and 0 is still returned.
    snprintf(buf, 11, "%.10s", line);
  }
  pclose(p);
  return 0;
}

}  // namespace

int vant_misc_pal_get_adc_count(void)
{
  // Matches the two rows of vant_misc_adc_channels.
  return 2;
}

int vant_misc_pal_get_adc_vol(int32_t channel, int32_t *value)
{
  for (const adc_channel &c : vant_misc_adc_channels)
    if (c.channel == channel)
      return read_milli(c.node, value);
  // A channel not in the table gives 3.
  return 3;
}

int vant_misc_pal_get_vbat_vol(int32_t *value)
{
  return read_milli(kVbatNode, value);
}

int vant_thermal_pal_read(uint32_t zone, int32_t *out)
{
  // Zones 0 to 8 are accepted; kMaxZone is inclusive.
  if (zone > kMaxZone)
    return -1;
  std::string path = zone_path(static_cast<int>(zone), "temp");
  std::string text;
  if (read_text(path.c_str(), &text, 8) != 0) {
    VANT_LOG(VANT_LOG_ERR, "read_thermal_fs %s fail\n", path.c_str());
    return -1;
  }
  *out = static_cast<int32_t>(strtol(text.c_str(), nullptr, 10) / 1000);
  return 0;
}

int32_t vant_get_max_temp(uint32_t first, uint32_t last)
{
  // The result starts at 0, so a zone range with no readable zones gives 0, and temperatures below
  // 0 are never reported.
  int32_t max = 0;
  for (uint32_t z = first; z <= last; z++) {
    int32_t t = 0;
    if (vant_thermal_pal_read(z, &t) != 0)
      continue;
    // Readings outside -200 to 200 are skipped. For example, zones reading 41 and 300 give 41.
    if (t >= -200 && t <= 200 && t > max)
      max = t;
  }
  return max;
}

int32_t vant_get_max_temp_all(void)
{
  return vant_get_max_temp(0, 8);
}

int32_t vant_get_max_temp_0_4(void)
{
  return vant_get_max_temp(0, 4);
}

int32_t vant_get_max_temp_5_6_8(void)
{
  // Zone 7 is left out here; vant_get_temp_zone7 reports it alone.
  int32_t a = vant_get_max_temp(5, 6);
  int32_t b = vant_get_max_temp(8, 8);
  return a > b ? a : b;
}

int32_t vant_get_temp_zone7(void)
{
  return vant_get_max_temp(7, 7);
}

int vant_misc_pal_excute_gtladc(char *buf)
{
  std::string text;
  for (size_t i = 0; i < sizeof vant_misc_gtladc_nodes / sizeof vant_misc_gtladc_nodes[0]; i++) {
    std::string path = std::string(kIioDir) + vant_misc_gtladc_nodes[i];
    std::string value;
    int rc = read_text(path.c_str(), &value, 15);
    // If any ADC node fails, the dump stops with that code and buf is left untouched.
    if (rc != 0) {
      VANT_LOG(VANT_LOG_ERR, "vant_read_%s failed\n", path.c_str());
      return rc;
    }
    // The dump starts with a CRLF before the first node.
    if (i == 0)
      text = "\r\n";
    text += std::string(vant_misc_gtladc_nodes[i]) + ": " + value;
  }
  for (size_t k = 0; k < sizeof kDumpZones / sizeof kDumpZones[0]; k++) {
    std::string type, temp;
    // Zone read failures are not fatal: an empty type or temperature is printed instead.
    read_text(zone_path(kDumpZones[k], "type").c_str(), &type, 63);
    type.resize(strcspn(type.c_str(), "\r\n"));
    read_text(zone_path(kDumpZones[k], "temp").c_str(), &temp, 63);
    text += "[zone" + std::to_string(k + 1) + "]:" + type + " " + temp;
  }
  std::string hwid;
  if (read_text(kHwVerNode, &hwid, 16) != 0)
    hwid = "000";
  text += "HWID gpio value: " + hwid;
  // Text beyond kDumpSize - 1 characters is cut off.
  snprintf(buf, kDumpSize, "%s", text.c_str());
  return 0;
}

int vant_misc_pal_get_efuse(char *buf)
{
  return devmem_word("devmem 0x000A01D0", buf);
}

int vant_misc_pal_get_chipsn(char *buf)
{
  return devmem_word("devmem 0XA60A8", buf);
}

int vant_misc_pal_thermal_conf_restore(void)
{
  // The configuration is copied only when no readable copy exists, so an existing copy is never
  // overwritten. The result is always 0.
  if (access(kThermalCopy, R_OK) != 0) {
    const char *argv[] = {"cp", "-f", kThermalConf, "/data/misc/", nullptr};
    vant_spawn_wait(argv, true);
  }
  return 0;
}
