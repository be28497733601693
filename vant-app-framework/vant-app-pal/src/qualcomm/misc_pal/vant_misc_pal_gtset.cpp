// The GTSET switch table: 21 named switches, most of them one-byte flags in modem NV items.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "vant_log.h"
#include "vant_m2m_pal.h"
#include "vant_misc_pal.h"

namespace {

constexpr char kPdnReattach[] = "/nv/item_files/odm/pdnreattach_flag";
constexpr char kDefaultPdnReattach[] = "/nv/item_files/odm/defaultpdnreattach_flag";
constexpr char kSilentPin[] = "/nv/item_files/odm/gtset_silent_pin";
constexpr char kCopsChangeMode[] = "/nv/item_files/odm/copschangemode_flag";
constexpr char kAuthFallback[] = "/nv/item_files/odm/gtset_auth_fallback";
constexpr char kCtSimCtrl[] = "/nv/item_files/odm/gtset_ctsimctrl_flag";
constexpr char kDhcpTimeEn[] = "/nv/item_files/odm/dhcp_gtimer_enable";
constexpr char kLteAttachRetry[] = "/nv/item_files/odm/apn_retry";
constexpr char k5gIconCtr[] = "/nv/item_files/odm/5gicon_control_flag";
constexpr char kMccLimitBand[] = "/nv/item_files/odm/gtset_mcclimitband_flag";
constexpr char kNr5gDisableMode[] = "/nv/item_files/modem/mmode/nr5g_disable_mode";
constexpr char kStatisCfg[] = "/nv/item_files/odm/gtset_gtstatis_cfg";
constexpr char kVonrCtr[] = "/nv/item_files/modem/mmode/nr5g_full_voice_support";
constexpr char kMpdnCtr[] = "/nv/item_files/data/3gpp/ds_3gpp_multi_pdn_same_apn";
constexpr char kNmeaEn[] = "/nv/item_files/odm/nmea_output_enable";
constexpr char kBandFilter[] = "/policyman/hardware_band_filtering.xml";
constexpr char kBandFilterBackup[] = "/policyman/hardware_band_filtering_backup.xml";
constexpr uint32_t kMbnInfoNv = 71;
constexpr uint32_t kGprsFirstNv = 5280;
constexpr uint64_t kGprsFirstBits = 0x203;
constexpr int32_t kStatisDefaultPeriod = 3000;

// Memory values of the table; the module thread alone touches them.
int32_t g_modctlflag = 0;
int32_t g_otalog = 1;
int32_t g_statis_enable = 0;
int32_t g_statis_period = 0;  // 0: none read or set yet
// Shared scratch buffer filled by read_flag. Each caller inspects it right after the read, because
// the next read overwrites it.
char g_nv_buf[VANT_GTSET_TEXT_SIZE];

// The item as upper-case hex text into g_nv_buf. 0 or -1.
int read_flag(const char *path)
{
  memset(g_nv_buf, 0, sizeof g_nv_buf);
  // One byte below the buffer size, so the terminator left by memset always survives.
  uint32_t len = sizeof g_nv_buf - 1;
  return vant_m2m_pal_read_nv_by_path(path, g_nv_buf, &len, 1);
}

bool is_zero_text()
{
  return strcasecmp(g_nv_buf, "00") == 0;
}

int set_flag(const char *path, int32_t value1)
{
  // Casting to unsigned turns negatives into large values, so only 0 and 1 pass.
  if (static_cast<uint32_t>(value1) > 1) {
    VANT_LOG(VANT_LOG_ERR, "set wrong param\n");
    return 3;
  }
  uint8_t b = value1 == 1 ? 1 : 0;
  if (vant_m2m_pal_write_nv_by_path(path, &b, 1) != 0) {
    VANT_LOG(VANT_LOG_ERR, "write %s failed\n", path);
    return -1;
  }
  return 0;
}

// Kind A: unreadable -> 0; kind B: unreadable -> 1; otherwise "00" -> 0, else 1.
int32_t flag_value(const char *path, int32_t unreadable)
{
  if (read_flag(path) != 0)
    return unreadable;
  // Any readable text other than "00", such as "01" or "FF", counts as 1.
  return is_zero_text() ? 0 : 1;
}

// Read, creating the item with its default the first time it is found unreadable.
int32_t flag_value_or_create(const char *path, int32_t def)
{
  // Only the first unreadable read writes the default. Later reads find the item and report its
  // stored value.
  if (read_flag(path) != 0) {
    uint8_t b = static_cast<uint8_t>(def);
    if (vant_m2m_pal_write_nv_by_path(path, &b, 1) != 0)
      VANT_LOG(VANT_LOG_ERR, "write default of %s failed\n", path);
    return def;
  }
  return is_zero_text() ? 0 : 1;
}

int32_t number_value(const char *path)
{
  if (read_flag(path) != 0)
    return 0;
  // The text is parsed as decimal, so "01" gives 1. An unreadable item gives 0.
  return static_cast<int32_t>(strtol(g_nv_buf, nullptr, 10));
}

void put(char *text, const char *name, int32_t value)
{
  // Produces text such as "OTALOG",1 with the name in quotes. The caller's buffer must hold
  // VANT_GTSET_TEXT_SIZE bytes.
  snprintf(text, VANT_GTSET_TEXT_SIZE, "\"%s\",%d", name, value);
}

// Item 5280: its bytes (at most 128) and, from its first 8, a little-endian number. 0 or -1.
int read_gprsfirst(uint8_t (&raw)[128], uint32_t *bytes, uint64_t *value)
{
  // Up to 256 hex digits for 128 bytes, plus the terminator.
  char hex[257] = {0};
  if (vant_m2m_pal_read_nv_by_nvid(0, kGprsFirstNv, hex) != 0)
    return -1;
  // Two hex digits make one byte, so an odd trailing digit is dropped: 5 digits give 2 bytes.
  size_t n = strnlen(hex, 256) / 2;
  if (n > sizeof raw)
    n = sizeof raw;
  memset(raw, 0, sizeof raw);
  uint64_t v = 0;
  for (size_t i = 0; i < n; i++) {
    char pair[3] = {hex[2 * i], hex[2 * i + 1], 0};
    raw[i] = static_cast<uint8_t>(strtoul(pair, nullptr, 16));
    // Little-endian: the text "03020000" gives raw {0x03,0x02,0,0} and v = 0x0203.
    if (i < 8)
      v |= static_cast<uint64_t>(raw[i]) << (8 * i);
  }
  *value = v;
  *bytes = static_cast<uint32_t>(n);
  return 0;
}

bool band_filter_readable()
{
  char buf[VANT_GTSET_TEXT_SIZE];
  uint32_t len = sizeof buf;
  // The contents are discarded. The read serves only to tell whether the filtering file exists.
  if (vant_m2m_pal_read_nv_by_path(kBandFilter, buf, &len, 0) == 0)
    return true;
  VANT_LOG(VANT_LOG_ERR, "file not exists\n");
  return false;
}

// ---- Set operations --------------------------------------------------------------------------

int set_mbninfo(int32_t, int32_t, int32_t, int32_t)
{
  VANT_LOG(VANT_LOG_ERR, "Not support MBN set\n");
  return -1;
}

int set_5gsactr(int32_t value1, int32_t, int32_t, int32_t)
{
  // Maps the value to the NR5G disable mode: 0 sends 1, 1 sends 2, and 2 sends 0. get_5gsactr maps
  // the stored item back the other way.
  static const int32_t kModes[] = {1, 2, 0};
  if (value1 < 0 || value1 > 2) {
    VANT_LOG(VANT_LOG_ERR, "Set nr_mode faild!\n");
    return 3;
  }
  if (value1 == 0)
    VANT_LOG(VANT_LOG_INFO, "Disable NR5G SA mode\n");
  else if (value1 == 1)
    VANT_LOG(VANT_LOG_INFO, "Disable NR5G NSA mode\n");
  return vant_misc_nas_set_nr5g_mode(static_cast<uint32_t>(kModes[value1]));
}

// Each expansion is a table set operation that takes value1 alone as the 0 or 1 flag and ignores
// the other values.
#define FLAG_SET(fn, path)                                  \
  int fn(int32_t value1, int32_t, int32_t, int32_t)         \
  {                                                         \
    return set_flag(path, value1);                          \
  }
FLAG_SET(set_pdnreattach, kPdnReattach)
FLAG_SET(set_defaultpdnreattach, kDefaultPdnReattach)
FLAG_SET(set_silentpin, kSilentPin)
FLAG_SET(set_copschangemode, kCopsChangeMode)
FLAG_SET(set_authfallback, kAuthFallback)
FLAG_SET(set_ctsimctrl, kCtSimCtrl)
FLAG_SET(set_dhcptimeen, kDhcpTimeEn)
FLAG_SET(set_lteattachretry, kLteAttachRetry)
FLAG_SET(set_5giconctr, k5gIconCtr)
FLAG_SET(set_mcclimitband, kMccLimitBand)
FLAG_SET(set_vonrctr, kVonrCtr)
FLAG_SET(set_mpdnctr, kMpdnCtr)
FLAG_SET(set_nmeaen, kNmeaEn)
#undef FLAG_SET

int set_gprsfirst(int32_t value1, int32_t, int32_t, int32_t)
{
  if (static_cast<uint32_t>(value1) > 1)
    return 3;
  uint8_t raw[128];
  uint64_t v = 0;
  uint32_t bytes = 0;
  // An unreadable or empty item is rebuilt as 8 zero bytes, so only the flag bits end up set.
  if (read_gprsfirst(raw, &bytes, &v) != 0 || bytes == 0) {
    VANT_LOG(VANT_LOG_ERR, "error to read 5280 nv\n");
    memset(raw, 0, sizeof raw);
    v = 0;
    bytes = 8;
  }
  // Only the bits of kGprsFirstBits change. For example, turning on with v = 0x0001 gives 0x0203,
  // and turning off then gives 0x0001 again.
  v = value1 == 1 ? (v | kGprsFirstBits) : (v & ~kGprsFirstBits);
  // Only the first 8 bytes carry v; the rest of raw keeps the bytes that were read.
  for (uint32_t i = 0; i < 8 && i < bytes; i++)
    raw[i] = static_cast<uint8_t>(v >> (8 * i));
  // As many bytes go back as the item held, so that nothing beyond the flags is lost.
  if (vant_m2m_pal_write_nv_by_nvid(1, kGprsFirstNv, raw, bytes) != 0) {
    VANT_LOG(VANT_LOG_ERR, "error to write 5280 nv\n");
    return -1;
  }
  return 0;
}

int set_modectlflag(int32_t value1, int32_t, int32_t, int32_t)
{
  if (static_cast<uint32_t>(value1) > 1)
    return 3;
  // Kept in memory only; vant_misc_pal_gtset_reset puts it back to 0.
  g_modctlflag = value1;
  return 0;
}

int set_extbanden(int32_t value1, int32_t, int32_t, int32_t)
{
  if (static_cast<uint32_t>(value1) > 1) {
    VANT_LOG(VANT_LOG_ERR, "set wrong param\n");
    return 3;
  }
  // The check runs for both values, but only value 1 uses it.
  bool readable = band_filter_readable();
  if (value1 == 0)
    return vant_m2m_pal_efs_rename(kBandFilterBackup, kBandFilter) == 0 ? 0 : -1;
  // Value 1 moves the filtering file aside; without one there is nothing to move.
  if (!readable)
    return -1;
  return vant_m2m_pal_efs_rename(kBandFilter, kBandFilterBackup) == 0 ? 0 : -1;
}

int set_statisex(int32_t value1, int32_t value2, int32_t value2_missing, int32_t)
{
  if (static_cast<uint32_t>(value1) > 1)
    return 3;
  // With no second value the period defaults to 3000, which lies inside the accepted 101 to 9999
  // range.
  int32_t period = value2_missing ? kStatisDefaultPeriod : value2;
  if (period < 101 || period > 9999) {
    VANT_LOG(VANT_LOG_ERR, "set wrong param\n");
    return 3;
  }
  uint8_t rec[8] = {0};
  rec[0] = static_cast<uint8_t>(value1);
  char hex[8];
  // The period is stored as hex text in bytes 4 to 7. For example, 3000 is "bb8" in bytes 4 to 6
  // with byte 7 left 0, and 9999 is "270f", which fills all four bytes.
  int n = snprintf(hex, sizeof hex, "%x", period);
  memcpy(rec + 4, hex, static_cast<size_t>(n));
  if (vant_m2m_pal_write_nv_by_path(kStatisCfg, rec, sizeof rec) != 0) {
    VANT_LOG(VANT_LOG_ERR, "error to set statisex value to nv\n");
    return -1;
  }
  // The memory copy changes only after the NV write succeeds, so get_statisex reports what is
  // stored.
  g_statis_enable = value1;
  g_statis_period = period;
  return 0;
}

int set_otalog(int32_t value1, int32_t, int32_t, int32_t)
{
  if (static_cast<uint32_t>(value1) > 1)
    return 3;
  // Value 0 also removes the OTA logs; value 1 is only recorded.
  if (value1 == 0)
    vant_m2m_pal_otalog_rm();
  g_otalog = value1;
  return 0;
}

int set_apready(int32_t, int32_t, int32_t, int32_t)
{
  // Accepted with no effect; get_apready always reports zeros.
  return 0;
}

// ---- Get operations --------------------------------------------------------------------------

void get_mbninfo(char *text)
{
  char buf[256] = {0};
  // On failure the text becomes "MBNINFO", with nothing after the comma.
  if (vant_m2m_pal_read_nvstr_by_nvid(0, kMbnInfoNv, buf) != 0)
    buf[0] = 0;
  buf[sizeof buf - 1] = 0;
  snprintf(text, VANT_GTSET_TEXT_SIZE, "\"MBNINFO\",%s", buf);
}

void get_5gsactr(char *text)
{
  // An unreadable item, or text other than "00" and "01", reports 1.
  int32_t v = 1;
  if (read_flag(kNr5gDisableMode) == 0) {
    if (strcasecmp(g_nv_buf, "00") == 0)
      v = 2;
    else if (strcasecmp(g_nv_buf, "01") == 0)
      v = 0;
  }
  put(text, "5GSACTR", v);
}

// The value expression is evaluated at each call, so NV-backed rows are read again every time.
#define FLAG_GET(fn, name, value) \
  void fn(char *text) { put(text, name, value); }
FLAG_GET(get_pdnreattach, "PDNREATTACH", flag_value(kPdnReattach, 0))
FLAG_GET(get_defaultpdnreattach, "DEFAULTPDNREATTACH", flag_value(kDefaultPdnReattach, 1))
FLAG_GET(get_silentpin, "SILENTPIN", flag_value_or_create(kSilentPin, 0))
FLAG_GET(get_copschangemode, "COPSCHANGEMODE", flag_value(kCopsChangeMode, 1))
FLAG_GET(get_authfallback, "AUTHFALLBACK", flag_value_or_create(kAuthFallback, 1))
FLAG_GET(get_modectlflag, "MODCTLFLAG", g_modctlflag)
FLAG_GET(get_ctsimctrl, "CTSIMCTRL", flag_value(kCtSimCtrl, 0))
FLAG_GET(get_dhcptimeen, "DHCPTIMEEN", flag_value(kDhcpTimeEn, 1))
FLAG_GET(get_lteattachretry, "LTEATTACHRETRY", flag_value(kLteAttachRetry, 0))
FLAG_GET(get_5giconctr, "5GICONCTR", flag_value(k5gIconCtr, 0))
FLAG_GET(get_mcclimitband, "MCCLIMITBAND", flag_value(kMccLimitBand, 1))
FLAG_GET(get_extbanden, "EXTBANDEN", band_filter_readable() ? 0 : 1)
FLAG_GET(get_vonrctr, "VONRCTR", flag_value(kVonrCtr, 0))
FLAG_GET(get_otalog, "OTALOG", g_otalog)
FLAG_GET(get_mpdnctr, "MPDNCTR", number_value(kMpdnCtr))
FLAG_GET(get_nmeaen, "NMEAEN", number_value(kNmeaEn))
#undef FLAG_GET

void get_gprsfirst(char *text)
{
  uint8_t raw[128];
  uint64_t v = 0;
  uint32_t bytes = 0;
  int32_t on = 0;
  // Reports 1 only when all bits of kGprsFirstBits are set; a read failure reports 0.
  if (read_gprsfirst(raw, &bytes, &v) != 0)
    VANT_LOG(VANT_LOG_ERR, "read_GPRSFIRST_nv failed\n");
  else
    on = (v & kGprsFirstBits) == kGprsFirstBits ? 1 : 0;
  put(text, "GPRSFIRST", on);
}

void get_statisex(char *text)
{
  // A period of 0 means the record has not been loaded yet, so it is read from NV once and then
  // served from memory.
  if (g_statis_period == 0) {
    // The stored record: enable in byte 0, the period as hex text in bytes 4 to 7.
    uint8_t rec[8] = {0};
    uint32_t len = sizeof rec;
    // Defaults are set first, so a failed or short read reports 0,3000.
    g_statis_enable = 0;
    g_statis_period = kStatisDefaultPeriod;
    if (vant_m2m_pal_read_nv_by_path(kStatisCfg, rec, &len, 0) == 0 && len == sizeof rec) {
      char hex[5] = {0};
      memcpy(hex, rec + 4, 4);
      long period = strtol(hex, nullptr, 16);
      // A record whose enable or period is out of range is ignored and the defaults stay.
      if (rec[0] <= 1 && period >= 101 && period <= 9999) {
        g_statis_enable = rec[0];
        g_statis_period = static_cast<int32_t>(period);
      }
    }
  }
  snprintf(text, VANT_GTSET_TEXT_SIZE, "\"STATISEX\",%d,%d", g_statis_enable, g_statis_period);
}

void get_apready(char *text)
{
  snprintf(text, VANT_GTSET_TEXT_SIZE, "\"APREADY\",%d,%d,%d", 0, 0, 0);
}

// A named switch with its set and get operations. vant_misc_pal_gtset_set finds a row by name, and
// vant_misc_pal_gtset_get by position.
struct vant_gtset_row {
  char name[128];
  int (*set)(int32_t value1, int32_t value2, int32_t value2_missing, int32_t value3);
  void (*get)(char *text);
};

// The order matters: a row's position is the index vant_misc_pal_gtset_get takes.
const vant_gtset_row vant_gtset_table[VANT_GTSET_ROW_COUNT] = {
    {"MBNINFO", set_mbninfo, get_mbninfo},
    {"5GSACTR", set_5gsactr, get_5gsactr},
    {"PDNREATTACH", set_pdnreattach, get_pdnreattach},
    {"DEFAULTPDNREATTACH", set_defaultpdnreattach, get_defaultpdnreattach},
    {"GPRSFIRST", set_gprsfirst, get_gprsfirst},
    {"SILENTPIN", set_silentpin, get_silentpin},
    {"COPSCHANGEMODE", set_copschangemode, get_copschangemode},
    {"AUTHFALLBACK", set_authfallback, get_authfallback},
    {"MODCTLFLAG", set_modectlflag, get_modectlflag},
    {"CTSIMCTRL", set_ctsimctrl, get_ctsimctrl},
    {"DHCPTIMEEN", set_dhcptimeen, get_dhcptimeen},
    {"LTEATTACHRETRY", set_lteattachretry, get_lteattachretry},
    {"5GICONCTR", set_5giconctr, get_5giconctr},
    {"MCCLIMITBAND", set_mcclimitband, get_mcclimitband},
    {"EXTBANDEN", set_extbanden, get_extbanden},
    {"STATISEX", set_statisex, get_statisex},
    {"VONRCTR", set_vonrctr, get_vonrctr},
    {"OTALOG", set_otalog, get_otalog},
    {"MPDNCTR", set_mpdnctr, get_mpdnctr},
    {"NMEAEN", set_nmeaen, get_nmeaen},
    {"APREADY", set_apready, get_apready},
};

}  // namespace

int vant_misc_pal_gtset_set(char *name, int32_t value1, int32_t value2, int32_t value2_missing,
                            int32_t value3)
{
  if (!name)
    return -1;
  size_t len = strlen(name);
  // Trailing quotes are cut first, then the leading ones, so "\"OTALOG\"" becomes OTALOG. name is
  // changed in place and must be writable.
  while (len > 0 && name[len - 1] == '"')
    name[--len] = 0;
  size_t skip = strspn(name, "\"");
  // Moves the terminator too, hence the + 1.
  memmove(name, name + skip, len - skip + 1);
  len -= skip;
  // Only the length of the given name is compared, so the first row starting with it wins. For
  // example, "PDN" selects PDNREATTACH.
  for (const vant_gtset_row &row : vant_gtset_table)
    if (strncmp(row.name, name, len) == 0)
      return row.set(value1, value2, value2_missing, value3);
  return -1;
}

int vant_misc_pal_gtset_get(char *text, int32_t index)
{
  // An out-of-range index still returns 0 and leaves text untouched.
  if (index < 0 || index >= VANT_GTSET_ROW_COUNT)
    return 0;
  vant_gtset_table[index].get(text);
  return 0;
}

// Resets only the memory values. Setting the STATISEX period to 0 makes the next get reload it
// from NV, and NV items are not changed.
void vant_misc_pal_gtset_reset(void)
{
  g_modctlflag = 0;
  g_otalog = 1;
  g_statis_enable = 0;
  g_statis_period = 0;
}
