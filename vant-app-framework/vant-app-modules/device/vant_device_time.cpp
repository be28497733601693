// Applying the time zone: a POSIX TZ text in "/tmp/TZ" for zones that start with a known
// abbreviation, the link "/etc/localtime" for zone-information names; with DST off only the
// standard-time part of the rule is kept in "/tmp/TZ".
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>

#include "vant_device_internal.h"
#include "vant_device_time.h"
#include "vant_dm_setting.h"
#include "vant_log.h"
#include "vant_shell.h"
#include "vant_string.h"

namespace {

const char kTzFile[] = "/tmp/TZ";
const char kLocaltime[] = "/etc/localtime";
const char kLocaltimeNew[] = "/etc/.localtime.new";
const char kZoneinfoDir[] = "/usr/share/zoneinfo";
const char kDefaultZone[] = "UTC+8";

// Searched in this order; a zone text that starts with one of them (followed by anything but an
// upper-case letter) is a POSIX TZ text.
const char vant_timezone_abbr_table[][8] = {
    "ACST", "ACT",  "ACWST", "AEST", "AFT",  "AKST", "AMT",  "ART",  "AST",  "AWST", "AZOT",
    "BDT",  "BNT",  "BOT",   "BRT",  "BST",  "BTT",  "CAT",  "CCT",  "CET",  "CHAST", "CHOT",
    "CHUT", "CKT",  "CLT",   "COT",  "CST",  "CVT",  "CXT",  "EAST", "EAT",  "ECT",  "EET",
    "EGT",  "EST",  "FJT",   "FKST", "FNT",  "GALT", "GAMT", "GFT",  "GILT", "GMT",  "GST",
    "GYT",  "HKT",  "HOVT",  "HST",  "ICT",  "IOT",  "IRST", "IST",  "JST",  "KOST", "KST",
    "LHST", "LINT", "MART",  "MET",  "MHT",  "MIST", "MMT",  "MSK",  "MST",  "MUT",  "MVT",
    "MYT",  "NCT",  "NFT",   "NPT",  "NRT",  "NST",  "NUT",  "NZST", "PET",  "PGT",  "PHOT",
    "PHT",  "PKT",  "PMST",  "PONT", "PST",  "PWT",  "PYT",  "RET",  "SAST", "SBT",  "SCT",
    "SGT",  "SRT",  "SST",   "TAHT", "TKT",  "TLT",  "TVT",  "UCT",  "ULAT", "UTC",  "UYT",
    "VET",  "VUT",  "WAKT",  "WAT",  "WET",  "WFT",  "WGT",  "WIB",  "WIT",  "WITA", "WSST",
    "XJT",
};
static_assert(sizeof vant_timezone_abbr_table / sizeof vant_timezone_abbr_table[0] == 111,
              "abbreviation table");

bool starts_with_abbreviation(const char *zone)
{
  for (const char *abbr : vant_timezone_abbr_table) {
    size_t n = strlen(abbr);
    if (strncmp(zone, abbr, n) == 0 && !(zone[n] >= 'A' && zone[n] <= 'Z'))
      return true;
  }
  return false;
}

// Zone texts become paths under the zone-information folder: only name characters, nothing that
// climbs out of it. A POSIX TZ text (abbreviation zones) may also carry the minutes of an offset
// and daylight rules.
bool zone_text_valid(const char *zone, bool posix_rule)
{
  if (zone[0] == '\0' || zone[0] == '/' || strstr(zone, ".."))
    return false;
  for (const char *p = zone; *p; p++) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (isalnum(c) || c == '_' || c == '+' || c == '-' || c == '/')
      continue;
    if (posix_rule && strchr(":,.<>", c))
      continue;
    return false;
  }
  return true;
}

// '+' and '-' exchanged: POSIX counts offsets west of Greenwich as positive.
std::string swap_signs(const char *zone)
{
  std::string out(zone);
  for (char &c : out) {
    if (c == '+')
      c = '-';
    else if (c == '-')
      c = '+';
  }
  return out;
}

// The zone-information file a zone name (signs swapped) stands for.
std::string zone_file(const char *zone)
{
  return std::string(kZoneinfoDir) + "/" + swap_signs(zone);
}

bool zone_file_exists(const char *zone)
{
  struct stat st;
  return stat(zone_file(zone).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void log_zone(const char *when)
{
  tzset();
  VANT_LOG(VANT_LOG_DEBUG, "%s: timezone: %s, offset: %d, dst:%s\n", when, tzname[0],
           static_cast<int>(timezone / 3600), tzname[1]);
}

// Writes text and its terminator as the whole of "/tmp/TZ". 0; -1 not opened; -2 short write.
int write_tz_file(const std::string &text)
{
  int fd = open(kTzFile, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    VANT_LOG(VANT_LOG_ERR, "Open %s failed.\n", kTzFile);
    return -1;
  }
  size_t len = text.size() + 1;
  ssize_t w;
  do
    w = write(fd, text.c_str(), len);
  while (w < 0 && errno == EINTR);
  int err = errno;
  close(fd);
  if (w != static_cast<ssize_t>(len)) {
    VANT_LOG(VANT_LOG_ERR, "Write timezone_set to %s failed. error: %s\n", kTzFile, strerror(err));
    return -2;
  }
  return 0;
}

// The rule at the end of the file: the text after its last white space, trailing terminators and
// white space ignored (a zone-information file ends with "\n<rule>\n", "/tmp/TZ" is the rule
// and its terminator). Empty when the file cannot be read or ends in no printable rule.
bool read_last_rule(const char *path, std::string *rule)
{
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    VANT_LOG(VANT_LOG_ERR, "Open failed. error:%s\n", strerror(errno));
    return false;
  }
  char tail[128];
  struct stat st;
  off_t from = 0;
  if (fstat(fd, &st) == 0 && st.st_size > static_cast<off_t>(sizeof tail))
    from = st.st_size - static_cast<off_t>(sizeof tail);
  ssize_t n = pread(fd, tail, sizeof tail, from);
  close(fd);
  rule->clear();
  if (n <= 0)
    return true;
  size_t end = static_cast<size_t>(n);
  while (end > 0 && (tail[end - 1] == '\0' || isspace(static_cast<unsigned char>(tail[end - 1]))))
    end--;
  size_t start = end;
  while (start > 0 && !isspace(static_cast<unsigned char>(tail[start - 1])))
    start--;
  for (size_t i = start; i < end; i++)
    if (!isprint(static_cast<unsigned char>(tail[i])))
      return true;  // no rule at the end, only data
  rule->assign(tail + start, end - start);
  return true;
}

bool root_is_read_only()
{
  struct statvfs st;
  return statvfs("/", &st) == 0 && (st.f_flag & ST_RDONLY) != 0;
}

void run(const char *cmd)
{
  vant_system_call(cmd, static_cast<int>(strlen(cmd)));
}

// Points "/etc/localtime" at path, replacing the old link in one step. 0; -1.
int link_localtime(const std::string &path)
{
  bool was_read_only = root_is_read_only();
  run("mount -o remount rw /");
  unlink(kLocaltimeNew);
  int rc = symlink(path.c_str(), kLocaltimeNew);
  if (rc == 0) {
    rc = rename(kLocaltimeNew, kLocaltime);
    if (rc != 0)
      unlink(kLocaltimeNew);
  }
  // Only a root that was read-only goes back to read-only.
  if (was_read_only)
    run("mount -o remount ro /");
  return rc == 0 ? 0 : -1;
}

// Keeps only the standard-time part of the rule in source and writes it to "/tmp/TZ". 0; -1.
int cut_daylight_part(const char *source)
{
  std::string rule;
  if (!read_last_rule(source, &rule))
    return -1;
  VANT_LOG(VANT_LOG_DEBUG, "%s, len: %d\n", rule.c_str(), static_cast<int>(rule.size()));
  if (rule.size() < 2)
    return -1;
  char standard[VANT_TIMEZONE_TEXT_LEN];
  vant_device_tz_standard_part(rule.c_str(), standard, sizeof standard);
  VANT_LOG(VANT_LOG_DEBUG, "tz_conf: %s\n", standard);
  int rc = write_tz_file(standard);
  if (rc == -2)
    VANT_LOG(VANT_LOG_ERR, "Write tz_config to %s failed.\n", kTzFile);
  return rc == 0 ? 0 : -1;
}

// A zone text and the DST choice it is applied with.
struct zone_choice {
  std::string zone;
  int32_t dst;
};

// The stored zone, "UTC+8" when it cannot be read.
std::string stored_zone()
{
  char zone[VANT_TIMEZONE_TEXT_LEN] = {};
  if (vant_dm_read(&g_device_dm, DEVICE_DATA_TIMEZONE_ID, zone, sizeof zone - 1) <= 0) {
    VANT_LOG(VANT_LOG_ERR, "Get timezone from database failed.\n");
    vant_strlcpy(zone, kDefaultZone, sizeof zone);
  }
  return zone;
}

// What is checked before anything is touched, and the stored DST choice into *dst. 0; 3 the
// text is too long, no zone text or names no zone-information file; -1 DST unreadable.
int check_zone(const char *zone, int32_t *dst)
{
  if (!zone || strlen(zone) > VANT_TIMEZONE_TEXT_LEN - 1)
    return 3;
  if (vant_dm_read(&g_device_dm, DEVICE_DATA_DST_ID, dst, sizeof *dst) <= 0) {
    VANT_LOG(VANT_LOG_ERR, "Get dst from database failed.\n");
    return -1;
  }
  bool abbreviation = starts_with_abbreviation(zone);
  if (!zone_text_valid(zone, abbreviation)) {
    VANT_LOG(VANT_LOG_ERR, "Timezone is invalid. timezone set:%.63s\n", zone);
    return 3;
  }
  if (!abbreviation && !zone_file_exists(zone)) {
    VANT_LOG(VANT_LOG_ERR, "Timezone city is invalid. timezone set:%s\n", zone);
    return 3;
  }
  return 0;
}

// Puts a checked zone into "/tmp/TZ" or "/etc/localtime". 0; 1 nothing touched ("/tmp/TZ" not
// opened, or no zone-information file); -1 the files changed part of the way.
int put_zone_files(const zone_choice &choice)
{
  const char *zone = choice.zone.c_str();
  std::string swapped = swap_signs(zone);
  const char *source = kTzFile;
  if (starts_with_abbreviation(zone)) {
    log_zone("Before");
    int rc = write_tz_file(swapped);
    if (rc != 0)
      return rc == -1 ? 1 : -1;
    log_zone("After");
  } else {
    if (!zone_file_exists(zone))
      return 1;
    log_zone("Before");
    if (link_localtime(zone_file(zone)) != 0) {
      VANT_LOG(VANT_LOG_ERR, "Set timezone failed. timezone set:%s\n", zone);
      return -1;
    }
    unlink(kTzFile);
    sync();
    source = kLocaltime;
  }
  if (choice.dst == 0 && cut_daylight_part(source) != 0)
    return -1;
  return 0;
}

// Puts to into effect; when that fails part of the way, back (what was in effect) is put into
// the files again. 0; -1.
int apply_zone(const zone_choice &to, const zone_choice &back)
{
  int rc = put_zone_files(to);
  if (rc == 0) {
    run("hwclock -w");
    return 0;
  }
  if (rc < 0) {
    unlink(kTzFile);
    if (put_zone_files(back) != 0) {
      VANT_LOG(VANT_LOG_ERR, "Restore timzone %s failed.\n", back.zone.c_str());
      unlink(kTzFile);
    }
  }
  return -1;
}

// Stores the item and puts the zone into effect together. 0; -1 (nothing changed).
int store_and_apply(const vant_dm_write_item (&items)[1], const zone_choice &to,
                    const zone_choice &back, const char *refused)
{
  bool applied = false;
  int rc = vant_dm_write_setting(&g_device_dm, items, 1, [&] {
    applied = true;
    return apply_zone(to, back);
  });
  if (rc != 0 && !applied)
    VANT_LOG(VANT_LOG_ERR, "%s\n", refused);
  return rc == 0 ? 0 : -1;
}

}  // namespace

void vant_device_tz_standard_part(const char *rule, char *out, int size)
{
  if (!out || size <= 0)
    return;
  out[0] = '\0';
  if (!rule)
    return;
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  size_t len = strlen(rule);
  size_t i = 0;
  bool named = false;
  if (rule[0] == '<') {
    const char *close = strchr(rule, '>');
    if (close) {
      i = static_cast<size_t>(close - rule) + 1;
      named = true;
    }
  } else {
    while (isalpha(static_cast<unsigned char>(rule[i])))
      i++;
    named = i > 0;
  }
  size_t keep = len;
  size_t k = i + ((rule[i] == '+' || rule[i] == '-') ? 1 : 0);
  if (named && digit(rule[k])) {
    // Name, hours, then up to ":mm" and ":ss".
    while (digit(rule[k]))
      k++;
    for (int part = 0; part < 2 && rule[k] == ':' && digit(rule[k + 1]); part++) {
      k++;
      while (digit(rule[k]))
        k++;
    }
    keep = k;
  } else {
    // Not a rule of the usual form: up to the first digit and one more digit.
    const char *d = rule;
    while (*d && !digit(*d))
      d++;
    if (*d)
      keep = static_cast<size_t>(d - rule) + (digit(d[1]) ? 2 : 1);
  }
  if (keep >= static_cast<size_t>(size))
    keep = static_cast<size_t>(size) - 1;
  memcpy(out, rule, keep);
  out[keep] = '\0';
}

int vant_device_set_timezone(const char *zone)
{
  int32_t dst = 0;
  int rc = check_zone(zone, &dst);
  if (rc != 0)
    return rc;
  const vant_dm_write_item items[] = {
      {DEVICE_DATA_TIMEZONE_ID, zone, static_cast<int32_t>(strlen(zone) + 1)}};
  return store_and_apply(items, {zone, dst}, {stored_zone(), dst}, "Save timezone failed.");
}

int vant_device_init_timezone(const char *zone)
{
  int32_t dst = 0;
  int rc = check_zone(zone, &dst);
  if (rc != 0)
    return rc;
  rc = apply_zone({zone, dst}, {stored_zone(), dst});
  if (rc != 0)
    return rc;
  // Usually the stored zone already; the default or the fallback is stored here. A store that
  // refuses it gives the same zone at the next start.
  if (vant_dm_write(&g_device_dm, DEVICE_DATA_TIMEZONE_ID, zone,
                    static_cast<int32_t>(strlen(zone) + 1)) != 0)
    VANT_LOG(VANT_LOG_ERR, "Save timezone failed.\n");
  return 0;
}

int vant_device_set_dst(int32_t dst)
{
  int32_t was = 0;
  const std::string zone = stored_zone();
  if (check_zone(zone.c_str(), &was) != 0)
    return -1;
  const vant_dm_write_item items[] = {{DEVICE_DATA_DST_ID, &dst, sizeof dst}};
  return store_and_apply(items, {zone, dst}, {zone, was}, "Save DST setting failed.");
}
